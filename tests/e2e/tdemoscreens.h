#pragma once
// What the demo tour leaves behind, read back by the tests that run it: the client's screen
// size from its log, the demo table on a screenshot, and whether a process still runs.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace TDemoScreens {
// The log's last "Screen size W H".
inline std::optional<QSize> LastScreenSize(const QString& log)
{
    static const QRegularExpression line(QStringLiteral("Screen size (\\d+) (\\d+)"));
    std::optional<QSize> size;
    auto it = line.globalMatch(log);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return size;
}

// The demo table's red, green and grey where a table of that size at the picture's origin
// shows them, each within 8 per channel; what is wrong, empty when all is right.
inline QStringList TableFailures(const QImage& picture, QSize table)
{
    struct Point
    {
        QPoint at;
        QColor colour;
        const char* name;
    };
    const int w = table.width(), h = table.height();
    const Point points[] = {{QPoint(w / 2 - 150, h / 2), QColor(255, 0, 0), "red"},
                            {QPoint(w / 2, h / 2), QColor(0, 255, 0), "green"},
                            {QPoint(w / 2, h / 2 + 150), QColor(128, 128, 128), "grey"}};
    QStringList failures;
    if (picture.isNull()) return {QStringLiteral("no picture")};
    for (const Point& p : points) {
        if (!picture.valid(p.at)) {
            failures << QStringLiteral("%1 point outside the picture").arg(QLatin1String(p.name));
            continue;
        }
        const QColor seen = picture.pixelColor(p.at);
        if (qAbs(seen.red() - p.colour.red()) > 8 || qAbs(seen.green() - p.colour.green()) > 8
            || qAbs(seen.blue() - p.colour.blue()) > 8)
            failures << QStringLiteral("%1 point (%2,%3) is %4").arg(QLatin1String(p.name)).arg(p.at.x()).arg(p.at.y()).arg(seen.name());
    }
    return failures;
}

// Whether the process runs: it exists and has not ended (a zombie waiting for its parent
// has ended).
inline bool Alive(qint64 pid)
{
    if (pid <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 1).trimmed().left(1) != "Z";
}
}  // namespace TDemoScreens
