#pragma once
#include "c_titemtextsprite.h"
#include "c_tsceneobject.h"

#include <QFont>
#include <QString>

// The scene object of a Text item: the text sprite made by Setup, and the forwarders of the
// item's text properties. The line window of the text range and the size test of the
// visibility come later; until then the sprite shows the whole text.
class C_TSceneObjectText : public C_TSceneObject
{
public:
    C_TSceneObjectText(C_TScene* scene, C_TItem* item);
    C_TItemTextSprite* GetTextSprite() const { return static_cast<C_TItemTextSprite*>(GetSprite()); }

    // Makes the text sprite with the font, a w by h box (256 by 25 for 0) and the text.
    bool Setup(const QFont& font, int width, int height, const QString& text);
    // The text without its BEL characters; the sprite gets it when it differs.
    void SetText(const QString& text);
    QString GetText() const { return m_text; }
    void SetFont(const QFont& font);
    void SetAlignment(int flags);
    void SetWordWrap(bool on);
    // The style switches show at the sprite's next repaint.
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);

private:
    QString m_text;  // without BEL characters
};
