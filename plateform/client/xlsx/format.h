#pragma once
#include <QColor>
#include <QString>

namespace QXlsx {
// A cell format as the script's six kinds build it: one border style and colour on all four
// sides, a fill pattern with its two colours, bold, italic and the font colour. The empty
// format (nothing set) leaves a cell's format as it is.
class Format
{
public:
    enum BorderStyle { BorderNone = 0, BorderThin = 1, BorderMedium = 2 };
    enum FillPattern { PatternNone = 0, PatternSolid = 1 };

    void setBorderStyle(BorderStyle style) { m_borderStyle = style; }
    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }
    QColor borderColor() const { return m_borderColor; }
    void setFillPattern(FillPattern pattern) { m_fillPattern = pattern; }
    FillPattern fillPattern() const { return m_fillPattern; }
    // A solid fill paints its foreground colour, so the background colour of the pattern is
    // written as the fill's "fgColor" and the foreground as its "bgColor".
    void setPatternBackgroundColor(const QColor& color) { m_patternBackground = color; }
    QColor patternBackgroundColor() const { return m_patternBackground; }
    void setPatternForegroundColor(const QColor& color) { m_patternForeground = color; }
    QColor patternForegroundColor() const { return m_patternForeground; }
    void setFontBold(bool bold) { m_bold = bold; }
    bool fontBold() const { return m_bold; }
    void setFontItalic(bool italic) { m_italic = italic; }
    bool fontItalic() const { return m_italic; }
    void setFontColor(const QColor& color) { m_fontColor = color; }
    QColor fontColor() const { return m_fontColor; }

    bool isEmpty() const;
    bool hasFont() const { return m_bold || m_italic || m_fontColor.isValid(); }
    bool hasFill() const { return m_fillPattern != PatternNone; }
    bool hasBorder() const { return m_borderStyle != BorderNone; }
    // One text per distinct format, for the style table's lookup.
    QString key() const;
    // "AARRGGBB", as the format's colours are written.
    static QString ArgbText(const QColor& color);

private:
    BorderStyle m_borderStyle = BorderNone;
    QColor m_borderColor;
    FillPattern m_fillPattern = PatternNone;
    QColor m_patternBackground;
    QColor m_patternForeground;
    bool m_bold = false;
    bool m_italic = false;
    QColor m_fontColor;
};
}  // namespace QXlsx
