#include "c_tsceneobjecttext.h"

#include "c_tscene.h"

namespace {
QString WithoutBel(const QString& text)
{
    QString out = text;
    out.remove(QChar(0x07));
    return out;
}

// Texts of the scenes above this id keep their smooth font while they change.
constexpr int kLastFastFontScene = 53;
constexpr int kDefaultTextWidth = 256;
constexpr int kDefaultTextHeight = 25;
}  // namespace

C_TSceneObjectText::C_TSceneObjectText(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item)
{
    m_focus = false;
}

bool C_TSceneObjectText::Setup(const QFont& font, int width, int height, const QString& text)
{
    OnInit();
    const int w = width == 0 ? kDefaultTextWidth : width;
    const int h = height == 0 ? kDefaultTextHeight : height;
    SetSourceSize(w, h);
    m_text = WithoutBel(text);
    C_TItemTextSprite* sprite = new C_TItemTextSprite();
    sprite->SetKeepSmoothFont(m_scene && m_scene->GetID() > kLastFastFontScene);
    AdoptSprite(sprite);
    sprite->SetFont(font);
    if (sprite->GetWidth() != w || sprite->GetHeight() != h) {
        sprite->SetSize(w, h);
        m_sizeChanged = true;
    }
    sprite->SetText(m_text);
    Redock();
    return true;
}

void C_TSceneObjectText::SetText(const QString& text)
{
    const QString clean = WithoutBel(text);
    if (clean == m_text) return;
    m_text = clean;
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetText(m_text);
}

void C_TSceneObjectText::SetFont(const QFont& font)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetFont(font);
}

void C_TSceneObjectText::SetAlignment(int flags)
{
    C_TItemTextSprite* sprite = GetTextSprite();
    if (sprite && sprite->GetAlignmentFlags() != flags) sprite->SetAlignmentFlags(flags);
}

void C_TSceneObjectText::SetWordWrap(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetTextFlags(on ? C_TItemTextSprite::kWordWrap : 0);
}

void C_TSceneObjectText::SetBold(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetBold(on);
}

void C_TSceneObjectText::SetItalic(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetItalic(on);
}

void C_TSceneObjectText::SetUnderline(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetUnderline(on);
}
