#include "c_tsceneobjecttext.h"

C_TSceneObjectText::C_TSceneObjectText(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item)
{
    m_focus = false;
    SetSprite(new C_TItemTextSprite());
}

bool C_TSceneObjectText::Setup(const QFont& font, int width, int height, const QString& text)
{
    if (GetTextSprite()) GetTextSprite()->SetFont(font);
    m_setupWidth = width;
    m_setupHeight = height;
    m_text = text;
    m_isSetup = true;
    return true;
}

void C_TSceneObjectText::SetText(const QString& text)
{
    m_text = text;
    ++m_textCount;
}

void C_TSceneObjectText::SetFont(const QFont& font)
{
    if (GetTextSprite()) GetTextSprite()->SetFont(font);
}

void C_TSceneObjectText::SetAlignment(int flags)
{
    if (GetTextSprite()) GetTextSprite()->m_alignFlags = flags;
}

void C_TSceneObjectText::SetWordWrap(bool on)
{
    if (GetTextSprite()) GetTextSprite()->m_textFlags = on ? C_TItemTextSprite::kWordWrap : 0;
}

void C_TSceneObjectText::SetBold(bool on)
{
    if (GetTextSprite()) GetTextSprite()->m_bold = on;
}

void C_TSceneObjectText::SetItalic(bool on)
{
    if (GetTextSprite()) GetTextSprite()->m_italic = on;
}

void C_TSceneObjectText::SetUnderline(bool on)
{
    if (GetTextSprite()) GetTextSprite()->m_underline = on;
}
