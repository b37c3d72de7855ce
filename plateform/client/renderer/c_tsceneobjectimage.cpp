#include "c_tsceneobjectimage.h"

#include "c_tarmedanswers.h"
#include "c_tbitmask.h"
#include "c_ttexture.h"

#include <type_traits>

namespace {
void GiveBack(C_TTexture* texture, C_TBitMask* mask)
{
    C_TItemBitmapSprite::GiveBack(texture, mask);
}

// Takes one reference to each new one and gives one back on each old one, in that order, so
// that handing over the same texture again keeps it alive.
template <typename T>
void Swap(T*& held, T* fresh, C_TTexture*& oldTexture, C_TBitMask*& oldMask)
{
    if (held == fresh) return;
    if (fresh) fresh->AddRef();
    if constexpr (std::is_same_v<T, C_TTexture>)
        oldTexture = held;
    else
        oldMask = held;
    held = fresh;
}
}  // namespace

C_TSceneObjectImage::C_TSceneObjectImage(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item)
{
    SetSprite(new C_TItemBitmapSprite());
}

C_TSceneObjectImage::~C_TSceneObjectImage()
{
    GiveBack(m_texture, m_mask);
    GiveBack(m_highlight, m_highlightMask);
    m_texture = nullptr;
    m_mask = nullptr;
    m_highlight = nullptr;
    m_highlightMask = nullptr;
}

void C_TSceneObjectImage::Keep(C_TTexture* texture, C_TBitMask* mask)
{
    C_TTexture* oldTexture = nullptr;
    C_TBitMask* oldMask = nullptr;
    Swap(m_texture, texture, oldTexture, oldMask);
    Swap(m_mask, mask, oldTexture, oldMask);
    GiveBack(oldTexture, oldMask);
}

bool C_TSceneObjectImage::SetImage(C_TTexture* texture, C_TBitMask* mask, int w, int h)
{
    Keep(texture, mask);
    m_imageForm = WholeImage;
    m_srcRect = QRect(0, 0, w, h);
    ++m_imageCount;
    return Accepted();
}

bool C_TSceneObjectImage::SetImage(C_TTexture* texture, C_TBitMask* mask, const QRect& rect)
{
    Keep(texture, mask);
    m_imageForm = ParentRect;
    m_srcRect = rect;
    ++m_imageCount;
    return Accepted();
}

bool C_TSceneObjectImage::SetImage(C_TTexture* texture, C_TBitMask* mask, const QRect& rect, int border1,
                                   int border2, int border3, int border4)
{
    Keep(texture, mask);
    m_imageForm = NineSlice;
    m_srcRect = rect;
    m_borders[0] = border1;
    m_borders[1] = border2;
    m_borders[2] = border3;
    m_borders[3] = border4;
    ++m_imageCount;
    return Accepted();
}

void C_TSceneObjectImage::SetHighlightImage(C_TTexture* texture, C_TBitMask* mask)
{
    C_TTexture* oldTexture = nullptr;
    C_TBitMask* oldMask = nullptr;
    Swap(m_highlight, texture, oldTexture, oldMask);
    Swap(m_highlightMask, mask, oldTexture, oldMask);
    GiveBack(oldTexture, oldMask);
}

bool C_TSceneObjectImage::Accepted()
{
    return C_TArmedAnswers::Answer<bool>("C_TSceneObjectImage::SetImage", true);
}
