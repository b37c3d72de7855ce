/*
 * Turns a format into text, its colours as hex digits and the whole as a lookup key.
 */
#include "format.h"

namespace QXlsx {

bool Format::isEmpty() const
{
    // A border or pattern colour set without its style or pattern still counts as empty.
    return !hasFont() && !hasFill() && !hasBorder();
}

QString Format::ArgbText(const QColor& color)
{
    return QStringLiteral("%1%2%3%4")
        .arg(color.alpha(), 2, 16, QLatin1Char('0'))
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString Format::key() const
{
    // Unset needs its own mark, because ArgbText gives an invalid colour FF000000, the same as
    // opaque black.
    auto colour = [](const QColor& c) { return c.isValid() ? ArgbText(c) : QStringLiteral("-"); };
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(int(m_borderStyle))
        .arg(colour(m_borderColor))
        .arg(int(m_fillPattern))
        .arg(colour(m_patternBackground))
        .arg(colour(m_patternForeground))
        .arg(int(m_bold))
        .arg(int(m_italic))
        .arg(colour(m_fontColor));
}

}  // namespace QXlsx
