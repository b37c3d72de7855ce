#include "c_titembitmapsprite.h"

#include "c_tbitmask.h"
#include "c_tmain.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"

C_TItemBitmapSprite::~C_TItemBitmapSprite()
{
    GiveBack(m_privateImage, nullptr);
    for (S_TView& view : m_views) GiveBack(view.texture, view.mask);
}

void C_TItemBitmapSprite::GiveBack(C_TTexture* texture, C_TBitMask* mask)
{
    if (!texture && !mask) return;
    C_TMain* main = C_TMain::Get();
    auto* resources = main ? dynamic_cast<C_TResourceManager*>(main->GetResourceManager()) : nullptr;
    if (resources) {
        resources->ReleaseTexture(texture, mask);
        return;
    }
    // Without a manager nobody else can hold them either.
    if (texture && texture->Release() <= 0) delete texture;
    if (mask && mask->Release() <= 0) delete mask;
}

void C_TItemBitmapSprite::SetPrivateImage(C_TTexture* texture)
{
    if (texture == m_privateImage) return;
    if (texture) texture->AddRef();
    C_TTexture* old = m_privateImage;
    m_privateImage = texture;
    GiveBack(old, nullptr);
}

void C_TItemBitmapSprite::SetView(int index, C_TTexture* texture, C_TBitMask* mask, const QRect& rect)
{
    if (index < 0 || index >= 9) return;
    S_TView& view = m_views[index];
    C_TTexture* oldTexture = view.texture == texture ? nullptr : view.texture;
    C_TBitMask* oldMask = view.mask == mask ? nullptr : view.mask;
    if (texture && texture != view.texture) texture->AddRef();
    if (mask && mask != view.mask) mask->AddRef();
    view.texture = texture;
    view.mask = mask;
    view.rect = rect;
    GiveBack(oldTexture, oldMask);
}
