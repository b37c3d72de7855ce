#pragma once
#include "c_titemtextsprite.h"
#include "c_tsceneobject.h"

#include <QFont>
#include <QString>

// The scene object of a Text item: the text sprite made by Init, the forwarders of the item's
// text properties, the window of lines the item asks for (property 42), and the size test
// that hides a text too small to read.
class C_TSceneObjectText : public C_TSceneObject
{
public:
    // Below this many pixels on screen a text is not drawn.
    static constexpr double kMinReadablePixels = 5;

    C_TSceneObjectText(C_TScene* scene, C_TItem* item);
    C_TItemTextSprite* GetTextSprite() const { return static_cast<C_TItemTextSprite*>(GetSprite()); }

    // ---- virtual operations added after the base slots
    using C_TSceneObject::Init;
    // Makes the text sprite with the font, a size[0] by size[1] box (256 by 25 for 0) and the
    // whole text; a line window applies from the next SetText or SetTextRange.
    bool Init(const QFont& font, const double size[2], const QString& text) override;

    // ---- base slots
    // The base's, except that a text whose font is under 5 pixels on screen is hidden (never
    // a screen-fixed one).
    bool UpdateVisibility() override;
    bool ShowsText() const override { return true; }

    // The text without its BEL characters; when that differs, stored and its window shown.
    void SetText(const QString& text) override;
    QString GetText() const { return m_text; }
    // The window of lines: lineCount lines (0 or less for all) from firstLine.
    void SetTextRange(int lineCount, int firstLine) override;
    int GetLineCount() const { return m_lineCount; }
    int GetFirstLine() const { return m_firstLine; }
    // Gives the sprite the lines of the window.
    void ApplyTextRange();
    void SetFont(const QFont& font) override;
    void SetAlignment(int flags) override;
    void SetWordWrap(bool on) override;
    // The style switches show at the sprite's next repaint.
    void SetBold(bool on) override;
    void SetItalic(bool on) override;
    void SetUnderline(bool on) override;

private:
    int m_firstLine = -1;
    int m_lineCount = -1;
    QString m_text;  // without BEL characters
};
