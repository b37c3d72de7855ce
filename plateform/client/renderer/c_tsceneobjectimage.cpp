/*
 * Shows an item as a bitmap sprite. One of three initialisers makes the sprite and passes it
 * through SetupSprite, which gives it parent, picture, size, layer, anchor and draw-list entry;
 * the picture setters then forward to it and do nothing while there is none. UpdateVisibility
 * turns 3-D iso faces to the camera and compares the shown state before and after the base's work.
 * On a change to hidden, a picture accepted by LocalSharedImage loses its texture, unless it is a
 * preview; on a change to shown, the item is asked to load it again.
 */
#include "c_tsceneobjectimage.h"

#include "c_tcamera.h"
#include "c_titem.h"
#include "c_titembitmapsprite9.h"
#include "c_tmain.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_ttexture.h"
#include "tlog.h"

#include <cmath>

C_TSceneObjectImage::C_TSceneObjectImage(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item) {}

C_TSceneObjectImage::~C_TSceneObjectImage() = default;

// OnInit runs even when the call is then refused. A refusal leaves an existing sprite as it was.
bool C_TSceneObjectImage::Init(C_TTexture* texture, C_TBitMask* mask, int w, int h)
{
    OnInit();
    if (!texture || GetSprite()) return false;
    SetSprite(new C_TItemBitmapSprite());
    const bool ready = SetupSprite(texture, mask, w, h, 0, 0);
    if (m_privateFace) GetBitmapSprite()->ShowPrivate(true);
    return ready;
}

// SetupSprite selects the whole texture as source, so the rectangle has to be set after it. With a
// 256 by 256 texture and the rectangle (32, 0, 64, 64), the source is first (0, 0, 256, 256) and
// then narrowed, while the object's size is 64 by 64 from the start.
bool C_TSceneObjectImage::InitRect(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h)
{
    OnInit();
    SetSprite(new C_TItemBitmapSprite());
    if (!SetupSprite(texture, mask, w, h, 0, 0)) return false;
    GetBitmapSprite()->setSrcRect(x, y, w, h);
    return true;
}

bool C_TSceneObjectImage::InitNineSlice(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h, int left,
                                        int top, int right, int bottom)
{
    OnInit();
    C_TItemBitmapSprite9* sprite = new C_TItemBitmapSprite9();
    sprite->SetCenterRect(0, 0, 0, 0);
    SetSprite(sprite);
    if (!SetupSprite(texture, mask, w, h, 0, 0)) return false;
    // The source first: the borders leave the centre of that rectangle to stretch.
    sprite->setSrcRect(x, y, w, h);
    sprite->SetBorders(left, top, right, bottom);
    sprite->SetAppearanceDirty();
    if (m_privateFace) sprite->ShowPrivate(true);
    return true;
}

// Fails only without a sprite. A null texture is accepted: the source rectangle is then left alone
// and the rest of the set-up goes ahead.
bool C_TSceneObjectImage::SetupSprite(C_TTexture* texture, C_TBitMask* mask, int w, int h, int anchorX, int anchorY)
{
    C_TItemBitmapSprite* sprite = GetBitmapSprite();
    if (!sprite) return false;
    sprite->InitPoints(4);
    sprite->SetOrderId(int(GetItemID()));
    SetSourceSize(w, h);
    if (m_parent && m_parent->GetSprite()) sprite->SetParentSprite(m_parent->GetSprite());
    if (texture != sprite->GetImage()) sprite->SetImage(texture, mask);
    sprite->SetPositionAndAngle(m_position.x(), m_position.y(), m_rotation);
    if (texture) sprite->setSrcRect(0, 0, texture->width(), texture->height());
    SetSize(w, h);
    // A size the object had already is the sprite's too.
    sprite->SetSize(m_w, m_h);
    sprite->ChangeLayer(GetGlobalZ());
    sprite->SetAnchor(anchorX, anchorY);
    // Comes last, so that the list receives the sprite with its layer, size and anchor already
    // set.
    if (m_scene)
        if (C_TSceneDrawList* list = m_scene->GetDrawList()) list->AddSprite(sprite);
    return true;
}

// Selects the whole new texture, so a part of it must be chosen with SetSrcRect after this call,
// not before. If a 200 by 50 picture replaces one shown at 100 by 100, SetSize is called with 200
// by 50 only when m_adjustSizeToBitmap is on.
bool C_TSceneObjectImage::SetImage(C_TTexture* texture, C_TBitMask* mask, int w, int h)
{
    C_TItemBitmapSprite* sprite = GetBitmapSprite();
    if (!sprite) {
        TLOG_ERROR(QStringLiteral("C_TSceneObjectImage::SetImage() no sprite define, unkown format"));
        return false;
    }
    // A null texture is refused and the old picture stays, which is why UpdateVisibility clears
    // the picture on the sprite directly.
    if (!texture) return false;
    SetSourceSize(w, h);
    m_sizeChanged = true;
    sprite->SetImage(texture, mask);
    sprite->setSrcRect(0, 0, texture->width(), texture->height());
    if (m_adjustSizeToBitmap) SetSize(w, h);
    return true;
}

void C_TSceneObjectImage::SetSrcRect(int x, int y, int w, int h)
{
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->setSrcRect(x, y, w, h);
}

void C_TSceneObjectImage::SetHighlightImage(C_TTexture* texture, C_TBitMask* mask)
{
    // The texture alone decides: the same texture with another mask changes nothing.
    C_TItemBitmapSprite* sprite = GetBitmapSprite();
    if (sprite && texture != sprite->GetHighlightImage()) sprite->SetHighlightImage(texture, mask);
}

void C_TSceneObjectImage::SetHighLightSrcRect(int x, int y, int w, int h)
{
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->SetHighLightSrcRect(x, y, w, h);
}

void C_TSceneObjectImage::SetPrivateImage(C_TTexture* texture, C_TBitMask* mask)
{
    C_TItemBitmapSprite* sprite = GetBitmapSprite();
    if (sprite && texture != sprite->GetPrivateImage()) sprite->SetPrivateImage(texture, mask);
}

void C_TSceneObjectImage::SetPrivateSrcRect(int x, int y, int w, int h)
{
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->SetPrivateSrcRect(x, y, w, h);
}

void C_TSceneObjectImage::SetIndexedImage(C_TTexture* texture, C_TBitMask* mask, double x, double y, double width,
                                          double height, int index)
{
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->SetIndexedImage(texture, mask, x, y, width, height, index);
}

void C_TSceneObjectImage::SetHighlighted(bool on)
{
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->ShowHighlight(on);
}

void C_TSceneObjectImage::SetOrigin(int x, int y)
{
    C_TItemSprite* sprite = GetSprite();
    if (sprite && (sprite->GetAnchorX() != x || sprite->GetAnchorY() != y)) sprite->SetAnchor(x, y);
}

void C_TSceneObjectImage::SetTileMode(bool on)
{
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->SetTileMode(on);
}

// ---- visibility

bool C_TSceneObjectImage::UpdateVisibility()
{
    C_TItemBitmapSprite* sprite = GetBitmapSprite();
    // Read before the base call, which may show or hide the sprite. The texture work below then
    // happens once per change and not at every update.
    const bool wasShown = sprite && sprite->IsShown();
    const bool result = C_TSceneObject::UpdateVisibility();
    if (sprite && result) {
        FaceTheCamera(sprite);
        sprite->ShowPrivate(GetZone());
    }
    const bool shown = sprite && sprite->IsShown();
    // Without a sprite both flags are false and equal, so the sprite is not null past this line.
    if (!m_item || shown == wasShown) return result;
    C_TResourceImage* image = LocalSharedImage();
    if (!image) return result;
    if (shown) {
        // Loads the texture that the hiding gave back.
        m_item->UpdateSceneObject();
    } else if (!image->IsPreview()) {
        // The sprite lets go of the texture before the image may unload it.
        sprite->SetImage(nullptr, nullptr);
        C_TMain* main = C_TMain::Get();
        if (main && main->IsHighMemoryMode()) image->UnloadTexture();
    }
    return result;
}

// The parent's turn and the camera's turn are both cancelled: with the camera at 30 and the parent
// at 90 the result is -120, and -120 + 90 + 30 gives 0 on screen. On false the output is left
// untouched.
bool C_TSceneObjectImage::IsoAngle(double& angle) const
{
    const C_TCamera* camera = m_scene ? m_scene->GetCamera() : nullptr;
    if (!m_is3DIso || !camera) return false;
    double parentAngle = 0;
    if (m_parent) {
        QPointF ignored;
        m_parent->GetGlobalTransform(ignored, parentAngle);
    }
    angle = -camera->GetAngle() - parentAngle;
    return true;
}

double C_TSceneObjectImage::SpriteAngle() const
{
    double d = 0;
    return IsoAngle(d) ? d : C_TSceneObject::SpriteAngle();
}

void C_TSceneObjectImage::FaceTheCamera(C_TItemBitmapSprite* sprite)
{
    double d = 0;
    if (!IsoAngle(d)) return;
    // An anchored sprite is placed by its anchor: its angle is turned here.
    if (sprite->GetAngle() != d) sprite->SetPositionAndAngle(sprite->GetX(), sprite->GetY(), d);
    // Adding 22.5 centres each 45-degree sector on its direction, so differences from -22.5 to
    // just below 22.5 belong to index 0. With d = -30 and a rotation of 60 the sum is -67.5, which
    // wraps to 292.5 and falls in the sector from 270 to 315, index 6.
    double e = std::fmod(d - m_rotation + 22.5, 360.0);
    // fmod keeps the sign of its first operand, so a negative remainder is moved into the range
    // from 0 to 360.
    if (e < 0) e += 360;
    // Compared as doubles: an angle that is not a number finds no index and keeps the last.
    for (int i = 0; i < C_TItemBitmapSprite::kIndexedSlots; ++i) {
        if (45.0 * (i + 1) > e) {
            // A direction without a picture keeps the index shown now; the search still ends here
            // and tries no neighbour.
            if (sprite->GetSlotImage(i) && sprite->GetImageIndex() != i) sprite->SetImageIndex(i);
            break;
        }
    }
}

void C_TSceneObjectImage::SetVisible(bool visible)
{
    C_TItemSprite* sprite = GetSprite();
    // Must be tested before m_visibleFlag is stored below, or a change could no longer be told
    // from a repeated call.
    if (sprite && visible != IsVisible()) {
        sprite->MarkMoved();
        if (visible)
            if (C_TResourceImage* image = LocalSharedImage()) image->MarkSeen();
    }
    // Stored with or without a sprite, so a choice made before initialisation is kept.
    m_visibleFlag = visible;
}

C_TResourceImage* C_TSceneObjectImage::LocalSharedImage() const
{
    C_TResource* resource = m_item ? m_item->GetResource() : nullptr;
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    if (!resource || !resources || !resources->IsLocalImage(resource->GetID())) return nullptr;
    // A resource of another kind gives null here, and the callers then leave textures and the seen
    // mark alone.
    return dynamic_cast<C_TResourceImage*>(resource);
}

void C_TSceneObjectImage::StoreZone(bool privateFace)
{
    C_TSceneObject::StoreZone(privateFace);
    // Before initialisation there is no sprite to tell; Init and InitNineSlice pass m_privateFace
    // on once they have made one.
    if (C_TItemBitmapSprite* sprite = GetBitmapSprite()) sprite->ShowPrivate(privateFace);
}

