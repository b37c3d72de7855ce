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

bool C_TSceneObjectImage::Init(C_TTexture* texture, C_TBitMask* mask, int w, int h)
{
    OnInit();
    if (!texture) return false;
    return SetImage(texture, mask, w, h);
}

bool C_TSceneObjectImage::InitRect(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h)
{
    OnInit();
    return SetImage(texture, mask, QRect(x, y, w, h));
}

bool C_TSceneObjectImage::InitNineSlice(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h, int left,
                                        int top, int right, int bottom)
{
    OnInit();
    return SetImage(texture, mask, QRect(x, y, w, h), left, top, right, bottom);
}

void C_TSceneObjectImage::SetTileMode(bool on)
{
    m_displayOption = on ? 1 : 0;
}

bool C_TSceneObjectImage::SetupSprite(C_TTexture*, C_TBitMask*, int, int, int, int)
{
    return GetSprite() != nullptr;
}

void C_TSceneObjectImage::SetSrcRect(int x, int y, int w, int h)
{
    m_srcRect = QRect(x, y, w, h);
}

void C_TSceneObjectImage::SetHighLightSrcRect(int x, int y, int w, int h)
{
    m_highlightRect = QRect(x, y, w, h);
}

void C_TSceneObjectImage::SetPrivateImage(C_TTexture* texture, C_TBitMask*)
{
    if (GetBitmapSprite()) GetBitmapSprite()->SetPrivateImage(texture);
}

void C_TSceneObjectImage::SetPrivateSrcRect(int x, int y, int w, int h)
{
    if (GetBitmapSprite()) GetBitmapSprite()->SetPrivateSrcRect(x, y, w, h);
}

void C_TSceneObjectImage::SetHighlighted(bool) {}

void C_TSceneObjectImage::SetOrigin(int x, int y)
{
    if (!GetSprite()) return;
    GetSprite()->m_originX = x;
    GetSprite()->m_originY = y;
}
