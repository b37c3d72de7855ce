#pragma once
#include "c_titemsprite.h"

#include <QFont>
#include <QString>

#include <memory>

// The text of a text item: one string in one font, aligned and optionally word-wrapped in the
// sprite's rectangle, with underline, italic, bold and a black shadow. Its local origin is the
// top-left corner. It keeps a copy of its font (implicitly shared) and a second copy without
// antialiasing, painted while the sprite changes.
class C_TItemTextSprite : public C_TItemSprite
{
public:
    static constexpr int kWordWrap = 0x1000;
    static constexpr int kDefaultAlignment = 0x84;  // centred both ways
    static constexpr int kFastFontStrategy = 0x900;  // no antialiasing of any kind

    C_TItemTextSprite();
    ~C_TItemTextSprite() override;

    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;
    void DrawForExport(C_TExportPainter& painter) override;
    void UpdateTransform() override;
    void UpdatePoints() override;

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    void SetFont(const QFont& font);
    bool HasFont() const { return m_hasTextFont; }
    const QFont& GetFont() const { return m_textFont; }
    // Null until a font is set.
    const QFont* GetFastFont() const { return m_fastFont.get(); }
    bool IsSecondColorInUse() const;
    void SetSecondColorSwitch(bool on);
    bool GetSecondColorSwitch() const { return m_secondColorSwitch; }
    void SetKeepSmoothFont(bool on) { m_keepSmoothFont = on; }
    bool GetKeepSmoothFont() const { return m_keepSmoothFont; }

    // What the owner writes directly: the flags mark the appearance dirty when they change,
    // the three styles mark nothing and show at the next paint.
    void SetAlignmentFlags(int flags);
    int GetAlignmentFlags() const { return m_alignmentFlags; }
    void SetTextFlags(int flags);
    int GetTextFlags() const { return m_drawTextFlags; }
    void SetUnderline(bool on) { m_underlineOn = on; }
    void SetItalic(bool on) { m_italicOn = on; }
    void SetBold(bool on) { m_boldOn = on; }
    bool IsUnderline() const { return m_underlineOn; }
    bool IsItalic() const { return m_italicOn; }
    bool IsBold() const { return m_boldOn; }

    // The integer text rectangle (0, 0, trunc(w), trunc(h)).
    QRectF TextRect() const;

private:
    QString m_text;
    QFont m_textFont;
    bool m_hasTextFont = false;
    std::unique_ptr<QFont> m_fastFont;
    int m_alignmentFlags = kDefaultAlignment;
    int m_drawTextFlags = 0;
    bool m_underlineOn = false;
    bool m_italicOn = false;
    bool m_boldOn = false;
    bool m_secondColorSwitch = false;
    bool m_keepSmoothFont = false;

public:
};
