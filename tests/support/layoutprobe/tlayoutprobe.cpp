// A test library that the tour preloads into the real client (LD_PRELOAD) to read its widget
// tree from outside: with QELLAN_LAYOUT_PROBE naming a socket path, the application listens
// there and answers each line it receives with one JSON line describing every visible
// top-level window and its visible widgets, in window coordinates. Nothing of the program
// changes; without the variable the library does nothing. tests/support/layoutcheck.py reads
// the answer beside a screenshot of the same moment.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextEdit>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

#include <cmath>

namespace {

QString LabelText(const QLabel* label)
{
    // Rich text counts by what it shows, not by its markup.
    if (label->textFormat() == Qt::PlainText) return label->text();
    QString shown = label->text();
    shown.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return shown.trimmed();
}

// What a widget puts on screen, for the checks: "input" takes the user's input, "text" shows
// text, "picture" draws something of its own, "container" only holds others (its background
// and frame aside).
QString Kind(const QWidget* w, QString& text)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        return QStringLiteral("input");
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
        return QStringLiteral("input");
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        text = combo->currentText();
        return QStringLiteral("input");
    }
    if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w))
        return QStringLiteral("input");
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        text = LabelText(label);
        if (!text.isEmpty()) return QStringLiteral("text");
        const bool picture = !label->pixmap(Qt::ReturnByValue).isNull() || label->movie();
        return picture ? QStringLiteral("picture") : QStringLiteral("container");
    }
    if (auto* bar = qobject_cast<const QProgressBar*>(w)) {
        if (bar->isTextVisible()) text = bar->text();
        return text.isEmpty() ? QStringLiteral("picture") : QStringLiteral("text");
    }
    if (auto* box = qobject_cast<const QGroupBox*>(w)) {
        text = box->title();
        return text.isEmpty() ? QStringLiteral("container") : QStringLiteral("text");
    }
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    static const QStringList containers = {QStringLiteral("QWidget"),        QStringLiteral("QFrame"),
                                           QStringLiteral("QStackedWidget"), QStringLiteral("QScrollArea"),
                                           QStringLiteral("QSplitter"),      QStringLiteral("QMainWindow"),
                                           QStringLiteral("QDialog"),        QStringLiteral("QTabWidget"),
                                           QStringLiteral("QStatusBar"),     QStringLiteral("QDockWidget")};
    if (containers.contains(cls) || w->layout()) return QStringLiteral("container");
    return QStringLiteral("picture");
}

// Where inside its rectangle a widget really draws, in its own coordinates: a label's text or
// picture at its alignment, a check box's box and text at its leading side; the whole widget
// otherwise.
QRect Ink(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const QRect cr = label->contentsRect();
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        QSize size;
        if (!pixmap.isNull()) {
            if (label->hasScaledContents()) return cr;
            size = pixmap.size() / pixmap.devicePixelRatioF();
        } else if (!label->text().isEmpty()) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            if (label->textFormat() == Qt::PlainText) doc.setPlainText(label->text());
            else doc.setHtml(label->text());
            if (label->wordWrap()) doc.setTextWidth(cr.width());
            size = QSize(int(std::ceil(label->wordWrap() ? doc.idealWidth() : doc.size().width())),
                         int(std::ceil(doc.size().height())));
        } else {
            return QRect();
        }
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size.boundedTo(cr.size()), cr);
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // Box and text at the leading side: the left, or the right of a right-to-left one.
        const QRect leading(QPoint(0, 0), QSize(qMin(w->sizeHint().width(), w->width()), w->height()));
        return QStyle::visualRect(w->layoutDirection(), w->rect(), leading);
    }
    return w->rect();
}

bool InScrolledArea(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p))
            if (w != area->viewport() && area->viewport()->isAncestorOf(w)) return true;
    return false;
}

QJsonObject Rect(const QRect& r)
{
    return QJsonObject{{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
                       {QStringLiteral("w"), r.width()}, {QStringLiteral("h"), r.height()}};
}

QJsonObject DescribeWindow(QWidget* window)
{
    QJsonArray widgets;
    QHash<const QWidget*, int> ids;
    QHash<const QWidget*, QRect> clips;
    ids.insert(window, 0);
    clips.insert(window, window->rect());
    // In painting order: a parent before its children, and each child's subtree before the
    // siblings stacked above it. Each clip is the parent's cut by the widget's own rectangle.
    QList<QWidget*> stack{window};
    while (!stack.isEmpty()) {
        QWidget* c = stack.takeLast();
        if (c != window) {
            QWidget* w = c->parentWidget();
            const QRect rect(c->mapTo(window, QPoint(0, 0)), c->size());
            const QRect clip = clips.value(w) & rect;
            const int id = widgets.size() + 1;
            ids.insert(c, id);
            clips.insert(c, clip);
            QString text;
            const QString kind = Kind(c, text);
            QJsonObject o{{QStringLiteral("id"), id},
                          {QStringLiteral("parent"), ids.value(w)},
                          {QStringLiteral("class"), QString::fromLatin1(c->metaObject()->className())},
                          {QStringLiteral("name"), c->objectName()},
                          {QStringLiteral("kind"), kind},
                          {QStringLiteral("text"), text},
                          {QStringLiteral("rect"), Rect(rect)},
                          {QStringLiteral("clip"), Rect(clip)},
                          {QStringLiteral("scrolled"), InScrolledArea(c, window)}};
            const QRect ink = Ink(c);
            o.insert(QStringLiteral("ink"), Rect(ink.isEmpty() ? QRect() : QRect(rect.topLeft() + ink.topLeft(), ink.size()) & clip));
            if (auto* frame = qobject_cast<QFrame*>(c)) o.insert(QStringLiteral("frame"), frame->frameWidth());
            if (auto* label = qobject_cast<QLabel*>(c)) o.insert(QStringLiteral("align"), int(label->alignment()));
            widgets.append(o);
        }
        const QObjectList children = c->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto* child = qobject_cast<QWidget*>(*it);
            if (child && !child->isWindow() && child->isVisible()) stack.append(child);
        }
    }
    return QJsonObject{{QStringLiteral("title"), window->windowTitle()},
                       {QStringLiteral("name"), window->objectName()},
                       {QStringLiteral("width"), window->width()},
                       {QStringLiteral("height"), window->height()},
                       {QStringLiteral("widgets"), widgets}};
}

QByteArray Describe()
{
    QJsonArray windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->isMinimized()) windows.append(DescribeWindow(top));
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}}).toJson(QJsonDocument::Compact) + '\n';
}

void StartProbe()
{
    const QString path = qEnvironmentVariable("QELLAN_LAYOUT_PROBE");
    if (path.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QFile::remove(path);
    auto* server = new QLocalServer(QCoreApplication::instance());
    if (!server->listen(path)) {
        qWarning("layout probe: cannot listen on %s: %s", qPrintable(path), qPrintable(server->errorString()));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    socket->readLine();
                    socket->write(Describe());
                    socket->flush();
                }
            });
        }
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
