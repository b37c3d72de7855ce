/*
 * Builds mouse pointers from bitmap resources and sets one as the application's override cursor.
 * SetIconForMode and AddStateInMode share AddPointer, which fetches the picture, paints it on a
 * larger transparent canvas and stores it by mode and state. SetMode, SetState and SetOverlay
 * change the current choice and call Apply, which adds overlay and display scale to a copy of the
 * stored pointer. Storing a pointer or icon does not refresh the one on screen; that waits for the
 * next Apply.
 */
#include "c_olkhand.h"

#include "c_olkbitmap.h"
#include "c_thelperlibrary.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"
#include "i_tadmingui.h"
#include "slb.h"
#include "tguithread.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

namespace {
// The pointer modes that switch the display's click tools.
constexpr int kModeUnlock = 6;
constexpr int kModeKill = 7;
constexpr int kModeDeleteLink = 9;
// The canvas of a pointer: at least this wide, and this much taller than its picture.
constexpr int kMinCanvasWidth = 100;
// A 32 x 32 picture gets a canvas of 100 x 74, which leaves room for icons beside and below it.
constexpr int kCanvasExtraHeight = 42;
constexpr int kColorIconHeight = 32;

void LogHandError(const QString& message)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(message);
}

bool IsValidMode(int mode)
{
    // Modes 1 to 10 pass. This must be checked before indexing m_cursors with mode - kFirstMode,
    // as the array has just those ten entries.
    return mode >= C_OLKHand::kFirstMode && mode < C_OLKHand::kFirstMode + C_OLKHand::kModeCount;
}

QPixmap Transparent(int width, int height)
{
    QPixmap canvas(width, height);
    // A new QPixmap has undefined content until it is filled.
    canvas.fill(Qt::transparent);
    return canvas;
}
}  // namespace

std::optional<QPixmap> C_OLKHand::Picture(C_OLKBitmap* bitmap, const QString& context)
{
    if (!bitmap) {
        LogHandError(context + QStringLiteral(" Bitmap is NULL"));
        return std::nullopt;
    }
    const quint32 id = bitmap->GetID();
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    // Id 0 is not looked up and ends in the "is NULL" line below.
    C_TResource* resource = resources && id ? resources->GetResource(id) : nullptr;
    const QString named = context + QStringLiteral(" resource ") + QString::number(id);
    if (!resource) {
        LogHandError(named + QStringLiteral(" is NULL"));
        return std::nullopt;
    }
    auto* image = resource->GetType() == I_TResource::TBitmap ? dynamic_cast<C_TResourceImage*>(resource) : nullptr;
    if (!image) {
        LogHandError(named + QStringLiteral(" is not a bitmap"));
        return std::nullopt;
    }
    // The sizes load the picture when they are not read yet.
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const C_TTexture* texture = image->GetPixmap();
    if (!texture || texture->isNull()) {
        LogHandError(named + QStringLiteral(" texture is NULL"));
        return std::nullopt;
    }
    // Takes just the image's own rectangle out of the texture.
    return texture->copy(image->GetX(), image->GetY(), width, height);
}

void C_OLKHand::Stamp(QPixmap& canvas, const QPoint& at, const S_Icon& icon)
{
    const QSize size = icon.m_picture.size();
    // With the point (10, 10), offset (20, 5) and a 32 x 32 icon this gives (14, -1); the row
    // above the canvas is cut off, since the canvas grows only to the right and down.
    const QPoint topLeft = at + icon.m_offset - QPoint(size.width() / 2, size.height() / 2);
    if (topLeft.x() + size.width() > canvas.width() || topLeft.y() + size.height() > canvas.height()) {
        // The old picture stays at (0, 0), so a hot spot measured on it remains valid. A 32 x 32
        // icon at x 80 on a 100 x 74 canvas reaches 112 and makes it 132 x 106.
        QPixmap grown = Transparent(canvas.width() + size.width(), canvas.height() + size.height());
        QPainter painter(&grown);
        painter.drawPixmap(0, 0, canvas);
        // Ended first, so that the pixmap is no longer being painted on when it is assigned.
        painter.end();
        canvas = grown;
    }
    QPainter painter(&canvas);
    painter.drawPixmap(topLeft, icon.m_picture);
}

void C_OLKHand::AddPointer(const char* method, int mode, int state, C_OLKBitmap* bitmap, int hotX, int hotY,
                           const QString& context)
{
    TASSERT_GUI_THREAD();
    // Checked before the mode, so a call with both a bad bitmap and a bad mode logs only the
    // bitmap.
    const std::optional<QPixmap> picture = Picture(bitmap, context);
    if (!picture) return;
    if (!IsValidMode(mode)) {
        LogHandError(QStringLiteral("C_OLKHand::%1 %2 is invalid").arg(QLatin1String(method)).arg(mode));
        return;
    }
    QPixmap canvas = Transparent(qMax(kMinCanvasWidth, picture->width()), picture->height() + kCanvasExtraHeight);
    {
        // The block ends this painter before Stamp opens its own: a pixmap takes one painter at a
        // time.
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, *picture);
    }
    const QPoint hotSpot(hotX, hotY);
    // SetColorIcon stamps the pointers stored before it and this line those stored after, so the
    // order of the script's calls does not matter.
    if (m_colorIcon) Stamp(canvas, hotSpot, *m_colorIcon);
    m_cursors[mode - kFirstMode].insert(state, QCursor(canvas, hotX, hotY));
}

void C_OLKHand::SetIconForMode(int mode, C_OLKBitmap* bitmap, int hotX, int hotY)
{
    // State 0 is the one SetMode goes back to, so this is the picture a mode starts with.
    AddPointer("SetIconForMode", mode, 0, bitmap, hotX, hotY,
               QStringLiteral("C_OLKHand::SetIconForMode(%1)").arg(mode));
}

void C_OLKHand::AddStateInMode(int mode, int state, C_OLKBitmap* bitmap, int hotX, int hotY)
{
    AddPointer("AddStateInMode", mode, state, bitmap, hotX, hotY,
               QStringLiteral("C_OLKHand::AddStateInMode(%1, %2)").arg(mode).arg(state));
}

void C_OLKHand::AddOverlayIcon(int id, C_OLKBitmap* bitmap, int x, int y)
{
    TASSERT_GUI_THREAD();
    const std::optional<QPixmap> picture = Picture(bitmap, QStringLiteral("C_OLKHand::AddOverlayIcon(%1)").arg(id));
    if (!picture) return;
    // Id 0 means "no overlay" in Apply and so cannot name one.
    if (id <= 0) {
        LogHandError(QStringLiteral("C_OLKHand::AddOverlayIcon id must be > 0"));
        return;
    }
    m_overlays.insert(id, S_Icon{QPoint(x, y), *picture});
}

void C_OLKHand::SetColorIcon(C_OLKBitmap* bitmap, int x, int y)
{
    TASSERT_GUI_THREAD();
    const std::optional<QPixmap> picture = Picture(bitmap, QStringLiteral("C_OLKHand::SetColorIcon()"));
    if (!picture) return;
    m_colorIcon = S_Icon{QPoint(x, y), picture->scaledToHeight(kColorIconHeight, Qt::SmoothTransformation)};
    // Stamped over what the pointers carry already.
    for (QMap<int, QCursor>& cursors : m_cursors) {
        for (QCursor& cursor : cursors) {
            QPixmap canvas = cursor.pixmap();
            Stamp(canvas, cursor.hotSpot(), *m_colorIcon);
            // A QCursor's picture cannot be changed in place, so a new cursor with the same hot
            // spot replaces it.
            cursor = QCursor(canvas, cursor.hotSpot().x(), cursor.hotSpot().y());
        }
    }
}

// The result points into m_cursors and holds only until that mode's pointers change.
const QCursor* C_OLKHand::GetCursor(int mode, int state) const
{
    if (!IsValidMode(mode)) return nullptr;
    const QMap<int, QCursor>& cursors = m_cursors[mode - kFirstMode];
    const auto it = cursors.constFind(state);
    return it == cursors.constEnd() ? nullptr : &it.value();
}

int C_OLKHand::DisplayScale()
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    QWidget* parent = gui ? gui->GetParentWidget() : nullptr;
    return parent ? C_THelperLibrary::GetWindowDPIScale(parent->winId()) : C_THelperLibrary::kDefaultScale;
}

void C_OLKHand::Apply()
{
    TASSERT_GUI_THREAD();
    // Each setOverrideCursor pushes onto Qt's stack, so without this the stack would grow with
    // every Apply. It comes before the lookup: a mode and state without a pointer leave no
    // override of the hand's own.
    QGuiApplication::restoreOverrideCursor();
    const QCursor* cursor = GetCursor(m_mode, m_state);
    if (!cursor) return;
    const int scale = DisplayScale();
    const QPoint hotSpot = cursor->hotSpot();
    // Overlay 0 and an id that was never added both end as constEnd, meaning no overlay.
    const auto overlay = m_overlay != 0 ? m_overlays.constFind(m_overlay) : m_overlays.constEnd();
    if (overlay == m_overlays.constEnd() && scale == C_THelperLibrary::kDefaultScale) {
        QGuiApplication::setOverrideCursor(*cursor);
        return;
    }
    QPixmap picture = cursor->pixmap();
    // Painted on a copy, so the stored pointer stays free of the overlay; done before scaling, so
    // the icon grows with the picture.
    if (overlay != m_overlays.constEnd()) Stamp(picture, hotSpot, overlay.value());
    // The scale is a percentage and the divisions round down: at 150, a 100 x 74 picture becomes
    // 150 x 111 and the hot spot (5, 7) becomes (7, 10).
    const QPixmap scaled = picture.scaled(picture.width() * scale / 100, picture.height() * scale / 100,
                                          Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QGuiApplication::setOverrideCursor(QCursor(scaled, hotSpot.x() * scale / 100, hotSpot.y() * scale / 100));
}

// Unlike SetOverlay, the same value again still applies, which brings a pointer stored meanwhile
// onto the screen.
void C_OLKHand::SetState(int state)
{
    m_state = state;
    Apply();
}

void C_OLKHand::SetOverlay(int id)
{
    if (id == m_overlay) return;
    m_overlay = id;
    Apply();
}

void C_OLKHand::SetMode(int mode)
{
    if (!IsValidMode(mode)) {
        LogHandError(QStringLiteral("C_OLKHand::SetMode %1 is invalid").arg(mode));
        mode = kFirstMode;
    }
    m_mode = mode;
    // Reset before Apply, or the old mode's state would be looked up among the new mode's
    // pointers.
    m_state = 0;
    m_overlay = 0;
    Apply();
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    if (C_TRendererDisplay* display = view ? view->GetDisplay() : nullptr) {
        // All three are set on each change, so leaving a tool's mode also switches that tool off.
        display->SetDeleteOnClick(mode == kModeKill);
        display->SetAcquireOnClick(mode == kModeUnlock);
        display->SetDeleteLinkMode(mode == kModeDeleteLink);
    }
}

void C_OLKHand::RegisterScriptClass()
{
    OLK::Class<C_OLKHand, OLK::Instance::NoCopy>("Hand")
        .constructor()
        .set("SetColorIcon", &C_OLKHand::SetColorIcon)
        .set("SetIconForMode", &C_OLKHand::SetIconForMode)
        .set("AddStateInMode", &C_OLKHand::AddStateInMode)
        .set("AddOverlayIcon", &C_OLKHand::AddOverlayIcon)
        .set("SetMode", &C_OLKHand::SetMode)
        .set("GetMode", &C_OLKHand::GetMode)
        .set("SetState", &C_OLKHand::SetState)
        .set("GetState", &C_OLKHand::GetState)
        .set("SetOverlay", &C_OLKHand::SetOverlay)
        .set("GetOverlay", &C_OLKHand::GetOverlay);
}
