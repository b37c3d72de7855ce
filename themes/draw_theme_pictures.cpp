// Draws the Default theme's pictures (plain shapes and gradients, no text) into the folder
// given as the only argument: Background/splash.png, the table and home tiles, the loading
// pages' backgrounds and the password field's eye.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& path)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    // JPEG at quality 90; PNG at its default compression.
    const int quality = path.endsWith(QLatin1String(".jpg")) ? 90 : -1;
    if (image.save(path, nullptr, quality)) return true;
    std::fprintf(stderr, "draw_theme_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

// A dark blue backdrop with a round green table seen from above.
QImage Splash()
{
    QImage image(600, 340, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 340);
    sky.setColorAt(0, QColor(18, 32, 58));
    sky.setColorAt(1, QColor(6, 12, 24));
    painter.fillRect(image.rect(), sky);
    QRadialGradient felt(QPointF(300, 170), 130);
    felt.setColorAt(0, QColor(40, 170, 100));
    felt.setColorAt(1, QColor(16, 96, 58));
    painter.setPen(QPen(QColor(120, 80, 40), 10));
    painter.setBrush(felt);
    painter.drawEllipse(QPointF(300, 170), 150, 95);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 230, 230));
    for (int i = 0; i < 6; ++i) {
        const double angle = i * 3.14159265 / 3.0;
        painter.drawEllipse(QPointF(300 + 185 * std::cos(angle), 170 + 120 * std::sin(angle)), 14, 14);
    }
    return image;
}

// A square tile with a soft weave, seamless at its edges.
QImage Tile(QColor base, QColor line)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setPen(QPen(line, 1));
    for (int i = 0; i < 256; i += 16) {
        painter.drawLine(i, 0, i, 255);
        painter.drawLine(0, i, 255, i);
    }
    return image;
}

// A full-page background: a diagonal gradient between two colours.
QImage Page(QColor from, QColor to)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 800, 600);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    return image;
}

QImage Eye()
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath lids;
    lids.moveTo(2, 12);
    lids.quadTo(12, 2, 22, 12);
    lids.quadTo(12, 22, 2, 12);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.setBrush(Qt::white);
    painter.drawPath(lids);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawEllipse(QPointF(12, 12), 4, 4);
    return image;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);  // the JPEG writer is a plug-in
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_theme_pictures <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = Save(Splash(), out + QStringLiteral("Background/splash.png"));
    ok = Save(Tile(QColor(28, 110, 70), QColor(34, 122, 78)), out + QStringLiteral("tile.jpg")) && ok;
    ok = Save(Tile(QColor(52, 60, 72), QColor(60, 68, 80)), out + QStringLiteral("hometile.jpg")) && ok;
    ok = Save(Page(QColor(20, 40, 70), QColor(8, 14, 26)), out + QStringLiteral("waiting.jpg")) && ok;
    ok = Save(Page(QColor(50, 30, 60), QColor(14, 8, 20)), out + QStringLiteral("waiting2.jpg")) && ok;
    ok = Save(Page(QColor(60, 60, 60), QColor(16, 16, 16)), out + QStringLiteral("waiting3.jpg")) && ok;
    ok = Save(Page(QColor(20, 60, 50), QColor(6, 18, 14)), out + QStringLiteral("waiting4.jpg")) && ok;
    ok = Save(Eye(), out + QStringLiteral("eye.png")) && ok;
    return ok ? 0 : 1;
}
