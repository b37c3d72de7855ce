/*
 * Shows one image out of a main one and several slots, stretched or tiled, and tests hits against
 * that image's bit mask. DisplayedSlot makes the choice, and painting, export and hit testing all
 * go through it, so pixmap, source rectangle and mask belong together. Images come in through
 * setters that use Replace to take a use of the new texture and mask and GiveBack to drop the old
 * ones. The show switches only set flags, so a slot must also hold an image before it is
 * displayed.
 */
#include "c_titembitmapsprite.h"

#include "c_tbitmask.h"
#include "c_texportpainter.h"
#include "c_titemtextsprite.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"
#include "tlog.h"

#include <QPainter>

#include <climits>
#include <cmath>
#include <vector>

C_TItemBitmapSprite::C_TItemBitmapSprite()
{
    InitPoints(4);
    m_type = kTypeBitmap;
}

C_TItemBitmapSprite::~C_TItemBitmapSprite()
{
    GiveBack(m_texture, m_mask);
    GiveBack(m_slots[kHighlightSlot], m_slotMasks[kHighlightSlot]);
    GiveBack(m_slots[kPrivateSlot], m_slotMasks[kPrivateSlot]);
    // The highlight and private slots lie beyond kIndexedSlots, so each slot is given back exactly
    // once.
    for (int i = 0; i < kIndexedSlots; ++i) GiveBack(m_slots[i], m_slotMasks[i]);
}

void C_TItemBitmapSprite::GiveBack(C_TTexture* texture, C_TBitMask* mask)
{
    if (!texture && !mask) return;
    // The manager is looked up on each call, so a sprite destroyed after it is gone still drops
    // its uses through the fallback below.
    C_TMain* main = C_TMain::Get();
    auto* resources = main ? main->GetResourceManager() : nullptr;
    if (resources) {
        resources->ReleaseTexture(texture, mask);
        return;
    }
    // Without a manager nobody else can hold them either.
    if (texture && texture->Release() <= 0) delete texture;
    if (mask && mask->Release() <= 0) delete mask;
}

void C_TItemBitmapSprite::Replace(C_TTexture*& heldTexture, C_TBitMask*& heldMask, C_TTexture* texture,
                                  C_TBitMask* mask)
{
    // The new uses first, so that handing over the same object again keeps it alive.
    if (texture) texture->AddRef();
    if (mask) mask->AddRef();
    C_TTexture* oldTexture = heldTexture;
    C_TBitMask* oldMask = heldMask;
    heldTexture = texture;
    heldMask = mask;
    GiveBack(oldTexture, oldMask);
}

// ---- images

int C_TItemBitmapSprite::DisplayedSlot() const
{
    // A flag whose slot is empty falls through to the next choice. The indexed image counts only
    // with m_orderByScreenY, and index 8 is accepted too, which shows the highlight image without
    // its flag.
    if (m_privateShown && m_slots[kPrivateSlot]) return kPrivateSlot;
    if (m_highlightShown && m_slots[kHighlightSlot]) return kHighlightSlot;
    if (m_orderByScreenY && m_imageIndex >= 0 && m_imageIndex <= kHighlightSlot && m_slots[m_imageIndex])
        return m_imageIndex;
    return -1;
}

C_TTexture* C_TItemBitmapSprite::GetDisplayedPixmap() const
{
    const int slot = DisplayedSlot();
    // The main texture may be null as well, so callers must check the result.
    return slot < 0 ? m_texture : m_slots[slot];
}

QRectF C_TItemBitmapSprite::GetDisplayedSource() const
{
    const int slot = DisplayedSlot();
    return slot < 0 ? m_source : m_slotSources[slot];
}

C_TBitMask* C_TItemBitmapSprite::GetDisplayedBitMask() const
{
    const int slot = DisplayedSlot();
    return slot < 0 ? m_mask : m_slotMasks[slot];
}

C_TTexture* C_TItemBitmapSprite::GetSlotImage(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[slot] : nullptr;
}

C_TBitMask* C_TItemBitmapSprite::GetSlotBitMask(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slotMasks[slot] : nullptr;
}

QRectF C_TItemBitmapSprite::GetSlotSource(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slotSources[slot] : QRectF();
}

void C_TItemBitmapSprite::SetImage(C_TTexture* texture, C_TBitMask* mask)
{
    // Only the texture is compared: the same texture with another mask changes nothing. The source
    // rectangle is left alone here, unlike in the highlight and private setters.
    if (texture == m_texture) return;
    Replace(m_texture, m_mask, texture, mask);
    m_appearanceDirty = true;
}

void C_TItemBitmapSprite::SetHighlightImage(C_TTexture* texture, C_TBitMask* mask)
{
    if (texture == m_slots[kHighlightSlot]) return;
    Replace(m_slots[kHighlightSlot], m_slotMasks[kHighlightSlot], texture, mask);
    // This follows Replace, because the new image may be the one displayed and SetSourceOf refuses
    // when nothing is. A null texture empties the slot but keeps its old rectangle.
    if (texture) SetHighLightSrcRect(0, 0, texture->width(), texture->height());
}

void C_TItemBitmapSprite::SetPrivateImage(C_TTexture* texture, C_TBitMask* mask)
{
    if (texture == m_slots[kPrivateSlot]) return;
    Replace(m_slots[kPrivateSlot], m_slotMasks[kPrivateSlot], texture, mask);
    if (texture) SetPrivateSrcRect(0, 0, texture->width(), texture->height());
}

void C_TItemBitmapSprite::SetIndexedImage(C_TTexture* texture, C_TBitMask* mask, double x, double y, double width,
                                          double height, int index)
{
    if (index < 0 || index > kHighlightSlot) return;
    Replace(m_slots[index], m_slotMasks[index], texture, mask);
    // Stored directly, without SetSourceOf and its need for a displayed image, so slots can be
    // filled before anything is shown.
    m_slotSources[index] = QRectF(x, y, width, height);
}

void C_TItemBitmapSprite::SetImageIndex(int index)
{
    // An empty slot is refused and the former index stays, so the image has to be set before its
    // index.
    if (index < 0 || index > kHighlightSlot || !m_slots[index]) return;
    m_appearanceDirty = true;
    m_imageIndex = index;
}

void C_TItemBitmapSprite::ShowHighlight(bool on)
{
    // Bitmap children with a highlight pass it on to theirs: a walk, not a recursion.
    std::vector<C_TItemBitmapSprite*> stack{this};
    while (!stack.empty()) {
        C_TItemBitmapSprite* sprite = stack.back();
        stack.pop_back();
        // A sprite already in the wanted state ends the walk on its branch; its children are not
        // visited.
        if (sprite->m_highlightShown == on) continue;
        sprite->m_highlightShown = on;
        // The flag is kept even without a highlight image, so one set later shows at once, but the
        // state is not passed on to the children.
        if (!sprite->m_slots[kHighlightSlot]) continue;
        sprite->m_appearanceDirty = true;
        const QList<C_TItemSprite*>& children = sprite->m_children;
        // Pushed in reverse, so that the stack hands the children back in their list order.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            C_TItemSprite* child = *it;
            if (child->GetTypeCode() == kTypeBitmap) {
                if (auto* bitmap = dynamic_cast<C_TItemBitmapSprite*>(child)) stack.push_back(bitmap);
            } else if (child->GetTypeCode() == kTypeText) {
                if (auto* text = dynamic_cast<C_TItemTextSprite*>(child)) text->SetSecondColorSwitch(on);
            }
        }
    }
}

void C_TItemBitmapSprite::ShowPrivate(bool on)
{
    if (on == m_privateShown) return;
    m_privateShown = on;
    m_appearanceDirty = true;
}

bool C_TItemBitmapSprite::SetSourceOf(QRectF& source, double x, double y, double width, double height)
{
    // What counts is the displayed image, whichever slot the rectangle belongs to.
    if (!GetDisplayedPixmap()) return false;
    const QRectF rect(x, y, width, height);
    // An equal rectangle is a success but does not mark the appearance dirty, which spares a
    // repaint.
    if (rect == source) return true;
    source = rect;
    m_appearanceDirty = true;
    return true;
}

void C_TItemBitmapSprite::setSrcRect(double x, double y, double width, double height)
{
    if (!SetSourceOf(m_source, x, y, width, height))
        TLOG_ERROR(QStringLiteral("C_TItemBitmapSprite::setSrcRect() set src without image !"));
}

void C_TItemBitmapSprite::SetHighLightSrcRect(double x, double y, double width, double height)
{
    if (!SetSourceOf(m_slotSources[kHighlightSlot], x, y, width, height))
        TLOG_ERROR(QStringLiteral("C_TItemBitmapSprite::SetHighLightSrcRect() set src without image !"));
}

void C_TItemBitmapSprite::SetPrivateSrcRect(double x, double y, double width, double height)
{
    if (!SetSourceOf(m_slotSources[kPrivateSlot], x, y, width, height))
        TLOG_ERROR(QStringLiteral("C_TItemBitmapSprite::SetPrivateSrcRect() set src without image !"));
}

// ---- painting and hits

C_TRenderer2DQtSoft* C_TItemBitmapSprite::PaintingWidget()
{
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    // An existing widget is not enough: its painter must be active, so outside a paint pass the
    // result is null.
    return widget && widget->GetPainter() && widget->GetPainter()->isActive() ? widget : nullptr;
}

void C_TItemBitmapSprite::Draw()
{
    if (!BeginDraw()) {
        EndDraw();
        return;
    }
    if (!m_shown) return;
    const C_TTexture* texture = GetDisplayedPixmap();
    C_TRenderer2DQtSoft* widget = PaintingWidget();
    // BeginDraw has already left out a sprite off the screen.
    if (texture && widget) {
        // Smoothing is off while the sprite is marked as changing.
        widget->SetSmooth(!m_changing);
        // Tiling is given neither the colour nor the source rectangle; those apply to the
        // stretched image only.
        if (m_tileMode)
            widget->DrawTiledPixmap(m_globalTransform, TargetRect(), *texture);
        else
            widget->DrawPixmap(m_globalTransform, m_color, TargetRect(), GetDisplayedSource(), *texture);
    }
    EndDraw();
}

void C_TItemBitmapSprite::DrawTo(C_TExportPainter& painter)
{
    const C_TTexture* texture = GetDisplayedPixmap();
    if (!m_shown || !texture) return;
    if (m_tileMode)
        painter.DrawTiledPixmap(m_globalTransform, TargetRect(), *texture);
    else
        painter.DrawTintedPixmap(m_globalTransform, m_color, TargetRect(), GetDisplayedSource(), *texture);
}

void C_TItemBitmapSprite::DrawForExport(C_TExportPainter& painter)
{
    if (!m_shown) return;
    // The own image goes first so that the children land on top. A hidden sprite leaves out its
    // children too, while one without a texture still exports them.
    DrawTo(painter);
    DrawChildrenForExport(painter);
}

bool C_TItemBitmapSprite::HitTestShape(int x, int y, int tolerance)
{
    // Both sizes are divisors further down, so zero has to leave here.
    if (m_width == 0 || m_height == 0) return false;
    if (!C_TItemSprite::HitTestShape(x, y, tolerance)) return false;
    const C_TBitMask* mask = GetDisplayedBitMask();
    // Without a mask the whole shape counts as hit.
    if (!mask) return true;
    const QPointF local = m_inverseGlobalTransform.map(QPointF(x, y));
    // Infinite or NaN coordinates become 0, the centre of the sprite.
    const double px = std::isfinite(local.x()) ? std::floor(local.x() + 0.5) : 0;
    const double py = std::isfinite(local.y()) ? std::floor(local.y() + 0.5) : 0;
    const QRectF source = GetDisplayedSource();
    const double sw = source.width();
    const double sh = source.height();
    // Local coordinates start at the sprite's centre, so half the source is added after scaling.
    // With width 200 and a source 100 wide starting at x = 0, a local x of 50 gives 5000 / 200 =
    // 25, plus 50, hence mask column 75; a local x of -100 gives column 0.
    const int u = ClampToInt(std::trunc(std::trunc(px * sw) / m_width) + (sw * 0.5 + source.x()));
    const int v = ClampToInt(std::trunc(std::trunc(py * sh) / m_height) + (sh * 0.5 + source.y()));
    return mask->Test(u, v);
}
