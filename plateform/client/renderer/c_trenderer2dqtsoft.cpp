/*
 * Paints the scene in software on a Qt widget and hands the widget's input on. A paint event fills
 * the exposed area with the idle background, adds it to the dirty region and, once a package is
 * loaded, lets the view draw. BeginFrame and EndFrame bracket the painting with one shared
 * QPainter, and the primitives paint nothing unless it is active. The clip follows the dirty
 * region except during full repaints, which EndFrame switches on and off. Transform, hints and
 * opacity live in that painter, so a primitive sets what it needs and puts a lowered opacity back
 * to 1.
 */
#include "c_trenderer2dqtsoft.h"

#include "c_tcalltrace.h"
#include "c_tdataholder.h"
#include "c_tdevtools.h"
#include "c_tdropfile.h"
#include "c_teventmanager.h"
#include "c_tinput.h"
#include "c_tmain.h"
#include "c_trendererview2dm.h"
#include "c_ttexture.h"
#include "i_tadmingui.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tscriptdialogbox.h"
#include "tscripteventtypes.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

C_TRenderer2DQtSoft::C_TRenderer2DQtSoft()
    : QWidget(nullptr, Qt::WindowOverridesSystemGestures)
{
    setAcceptDrops(true);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::TapGesture);
    grabGesture(Qt::TapAndHoldGesture);
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::SwipeGesture);
    // With this and no system background, Qt does not erase the widget before a paint, so
    // paintEvent has to cover each exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

C_TRenderer2DQtSoft::~C_TRenderer2DQtSoft()
{
    TTRACE(QStringLiteral("C_TRenderer2DQtSoft::~C_TRenderer2DQtSoft"));
    // The painter may still be active on this widget, and a QPainter must end before its paint
    // device is destroyed.
    delete m_painter;
    m_painter = nullptr;
    C_TSingleton<C_TRenderer2DQtSoft>::Forget(this);
}

C_TRenderer2DQtSoft* C_TRenderer2DQtSoft::Create()
{
    return C_TSingleton<C_TRenderer2DQtSoft>::Create();
}

C_TRenderer2DQtSoft* C_TRenderer2DQtSoft::GetInstance()
{
    return C_TSingleton<C_TRenderer2DQtSoft>::Get();
}

void C_TRenderer2DQtSoft::DeleteInstance()
{
    C_TSingleton<C_TRenderer2DQtSoft>::Destroy();
}

void C_TRenderer2DQtSoft::CreatePainter()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRenderer2DQtSoft::CreatePainter"));
    if (!m_painter) m_painter = new QPainter();
}

void C_TRenderer2DQtSoft::DeletePainter()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRenderer2DQtSoft::DeletePainter"));
    delete m_painter;
    m_painter = nullptr;
}

void C_TRenderer2DQtSoft::BeginFrame()
{
    TASSERT_GUI_THREAD();
    // Created on demand, so a frame does not depend on an earlier CreatePainter.
    if (!m_painter) m_painter = new QPainter();
    // begin fails on a painter that is already active, so a frame that is still open is continued.
    if (!m_painter->isActive()) m_painter->begin(this);
    m_painter->resetTransform();
    // Comes after the transform reset because Qt reads a clip region in the painter's current
    // coordinates.
    ApplyClip();
    m_viewport = geometry();
    m_painter->setOpacity(1.0);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

void C_TRenderer2DQtSoft::EndFrame()
{
    TASSERT_GUI_THREAD();
    if (m_painter && m_painter->isActive()) m_painter->end();
    // A request made while idle gives three full frames: after the EndFrame that switches it on,
    // the next two raise the counter to 1 and 2, and the third switches it off.
    if (m_fullRepaintFrames > 1) {
        m_fullRepaint = false;
        m_fullRepaintFrames = 0;
    } else if (m_fullRepaint) {
        ++m_fullRepaintFrames;
    }
    // Tested last, so a request takes effect from the next frame and survives even when a full
    // repaint ended just above.
    if (m_fullRepaintRequested) {
        m_fullRepaint = true;
        m_fullRepaintRequested = false;
    }
}

bool C_TRenderer2DQtSoft::IsDirty(const QRect& rect) const
{
    // QRegion::contains is true for any overlap with a rectangle, so a sprite only partly inside
    // the dirty region counts as dirty.
    return m_fullRepaint || m_dirtyRegion.contains(rect);
}

void C_TRenderer2DQtSoft::AddDirtyRect(const QRect& rect)
{
    TASSERT_GUI_THREAD();
    // Only the part inside the viewport is added; a rectangle wholly outside leaves the region
    // unchanged.
    const QRect inside = rect.intersected(m_viewport);
    if (!inside.isEmpty()) m_dirtyRegion += inside;
}

void C_TRenderer2DQtSoft::ClearDirtyRegion()
{
    TASSERT_GUI_THREAD();
    m_dirtyRegion = QRegion(0, 0, 0, 0);
}

void C_TRenderer2DQtSoft::ApplyClip()
{
    if (!m_painter || !m_painter->isActive()) return;
    if (m_fullRepaint)
        m_painter->setClipRegion(QRegion(), Qt::NoClip);
    else
        m_painter->setClipRegion(m_dirtyRegion, Qt::ReplaceClip);
}

void C_TRenderer2DQtSoft::ResetClip()
{
    TASSERT_GUI_THREAD();
    if (!m_painter || !m_painter->isActive()) return;
    m_painter->resetTransform();
    ApplyClip();
}

void C_TRenderer2DQtSoft::ClipToRect(const QRect& rect)
{
    TASSERT_GUI_THREAD();
    if (!m_painter || !m_painter->isActive()) return;
    // The reset makes the rectangle count in widget coordinates, whatever transform the last
    // primitive left.
    m_painter->resetTransform();
    // A full repaint has no clip to intersect with, so the rectangle becomes the clip. Otherwise
    // it narrows the current one, and further calls narrow it more until ResetClip restores the
    // dirty region.
    m_painter->setClipRect(rect, m_fullRepaint ? Qt::ReplaceClip : Qt::IntersectClip);
}

void C_TRenderer2DQtSoft::UpdateViewport()
{
    TASSERT_GUI_THREAD();
    m_viewport = geometry();
}

// ---- paint primitives -----------------------------------------------------------------

namespace {
bool IsOpaqueWhite(const QColor& color)
{
    // Alpha is compared too: translucent white must still pass through TintPixmap, which turns the
    // alpha into opacity.
    return color.rgba() == QColor(Qt::white).rgba();
}

// A painter that draws: outside a frame the primitives do nothing.
bool Drawing(const QPainter* painter)
{
    return painter && painter->isActive();
}

void SetPixmapHints(QPainter* painter, bool smooth)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter->setRenderHint(QPainter::Antialiasing, smooth);
}
}  // namespace

// Picks a reduced copy of the texture when the picture is drawn small. The factor returned is the
// copy's size relative to the full picture, and callers multiply their source coordinates by it.
const QPixmap* C_TRenderer2DQtSoft::SelectMipLevel(const C_TTexture& texture, const QTransform& transform,
                                                   float scale, float& factor) const
{
    factor = 1.0f;
    if (!texture.HasReducedCopies()) return &texture;
    const QTransform scaled = QTransform(transform).scale(scale, scale);
    // The mapped length of a vertical unit line is the drawn size of one source pixel; rotation
    // and translation do not change it.
    const QLineF unit = scaled.map(QLineF(0, 0, 0, 1));
    const float length = float(unit.length());
    // Goes from the smallest copy to the largest and takes the first one whose threshold covers
    // the length. The thresholds for indexes 0 and 1 are about 0.75 and 0.3, so a length of 0.5
    // picks index 0 with factor 1/2. An absent copy is passed over for the next larger one.
    for (int i = C_TTexture::kReducedCopies - 1; i >= 0; --i) {
        const float threshold = 1.0f / (float(2 * i) + 1.333f);
        const C_TTexture* copy = texture.GetReducedTexture(i);
        if (threshold >= length && copy) {
            factor = 1.0f / float(2 * i + 2);
            return copy;
        }
    }
    return &texture;
}

QPixmap C_TRenderer2DQtSoft::TintPixmap(const QPixmap& source, const QColor& color)
{
    TASSERT_GUI_THREAD();
    // This changes the shared frame painter, not the pixmap, and callers must set the opacity back
    // to 1 after drawing. Alphas from 250 up paint as opaque.
    if (color.alpha() < 250 && m_painter) m_painter->setOpacity(color.alpha() / 255.0);
    if (color.rgb() == QColor(Qt::white).rgb()) return source;
    QPixmap tinted(source.size());
    tinted.fill(Qt::transparent);
    // An empty source gives a null pixmap, on which no painter can begin.
    if (tinted.isNull()) return tinted;
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, 0, source);
    // SourceIn keeps the alpha already in the pixmap and replaces its colours, so the result is
    // the picture's silhouette in the tint colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The alpha went to the opacity: the shape is filled flat.
    QColor flat = color;
    flat.setAlpha(255);
    painter.fillRect(tinted.rect(), flat);
    painter.end();
    return tinted;
}

void C_TRenderer2DQtSoft::DrawPixmap(const QTransform& transform, const QColor& color, const QRectF& target,
                                     const QRectF& source, const C_TTexture& texture)
{
    TASSERT_GUI_THREAD();
    // The width test also protects the division by the source width below.
    if (!Drawing(m_painter) || source.width() == 0) return;
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    float factor = 1.0f;
    const QPixmap* selected = SelectMipLevel(texture, transform, float(target.width() / source.width()), factor);
    const bool tinted = !IsOpaqueWhite(color);
    // Declared outside the branch because the selected pointer may refer to it until the drawing
    // is done.
    QPixmap tint;
    if (tinted) {
        tint = TintPixmap(*selected, color);
        selected = &tint;
    }
    // The source rectangle moves into the chosen copy's pixels: with factor 0.5, (10, 20, 101, 50)
    // becomes (5, 10, 51, 25).
    const QRectF part(source.x() * factor, source.y() * factor, qRound(source.width() * factor),
                      qRound(source.height() * factor));
    m_painter->setTransform(transform);
    m_painter->drawPixmap(target, *selected, part);
    if (tinted) m_painter->setOpacity(1.0);
}

void C_TRenderer2DQtSoft::DrawPixmap9(const QTransform& transform, const QColor& color, const QRectF& target,
                                      const QRectF& source, const QRectF& centre, const QPixmap& pixmap)
{
    TASSERT_GUI_THREAD();
    if (!Drawing(m_painter)) return;
    SetPixmapHints(m_painter, m_smooth);
    m_painter->setTransform(transform);
    // The centre rectangle is relative to the source's corner. In a source 30 wide, a centre at x
    // 10 with width 12 leaves a left border of 10 and a right border of 8.
    const qreal left = centre.x();
    const qreal top = centre.y();
    const qreal right = source.width() - centre.width() - centre.x();
    const qreal bottom = source.height() - centre.height() - centre.y();
    qreal l = left;
    qreal r = right;
    qreal t = top;
    qreal b = bottom;
    // Borders that do not fit are shrunk in proportion, so the corners are squeezed rather than
    // cropped. Two borders of 10 in a target 10 wide give k = 2, 5 each and an inner width of 0.
    if (l + r > target.width() && l + r > 0) {
        const qreal k = (l + r) / target.width();
        l /= k;
        r /= k;
    }
    if (t + b > target.height() && t + b > 0) {
        const qreal k = (t + b) / target.height();
        t /= k;
        b /= k;
    }
    const qreal innerW = qMax<qreal>(0, target.width() - l - r);
    const qreal innerH = qMax<qreal>(0, target.height() - t - b);
    const bool tinted = !IsOpaqueWhite(color);
    const QPixmap drawn = tinted ? TintPixmap(pixmap, color) : pixmap;

    const qreal sx = source.x();
    const qreal sy = source.y();
    const qreal cw = centre.width();
    const qreal ch = centre.height();
    const qreal tx = target.x();
    const qreal ty = target.y();
    // The right and bottom pieces are anchored to the target's far edges with the shrunken sizes,
    // so they meet the inner area without a gap.
    const qreal tr = target.x() + target.width() - r;
    const qreal tb = target.y() + target.height() - b;
    // Empty pieces are skipped because Qt takes a source width or height of 0 as the rest of the
    // pixmap, not as nothing.
    auto piece = [&](const QRectF& to, const QRectF& from) {
        if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
            m_painter->drawPixmap(to, drawn, from);
    };
    // Four corners come first, then the left and right edges stretched vertically, the top and
    // bottom edges stretched horizontally, and the centre stretched both ways.
    piece(QRectF(tx, ty, l, t), QRectF(sx, sy, left, top));
    piece(QRectF(tr, ty, r, t), QRectF(sx + left + cw, sy, right, top));
    piece(QRectF(tx, tb, l, b), QRectF(sx, sy + top + ch, left, bottom));
    piece(QRectF(tr, tb, r, b), QRectF(sx + left + cw, sy + top + ch, right, bottom));
    piece(QRectF(tx, ty + t, l, innerH), QRectF(sx, sy + top, left, ch));
    piece(QRectF(tr, ty + t, r, innerH), QRectF(sx + left + cw, sy + top, right, ch));
    piece(QRectF(tx + l, ty, innerW, t), QRectF(sx + left, sy, cw, top));
    piece(QRectF(tx + l, tb, innerW, b), QRectF(sx + left, sy + top + ch, cw, bottom));
    piece(QRectF(tx + l, ty + t, innerW, innerH), QRectF(sx + left, sy + top, cw, ch));
    if (tinted) m_painter->setOpacity(1.0);
}

void C_TRenderer2DQtSoft::DrawTiledPixmap(const QTransform& transform, const QRectF& rect, const C_TTexture& texture)
{
    TASSERT_GUI_THREAD();
    if (!Drawing(m_painter)) return;
    SetPixmapHints(m_painter, m_smooth);
    float factor = 1.0f;
    const QPixmap* selected = SelectMipLevel(texture, transform, 1.0f, factor);
    if (factor < 1.0f) {
        // The transform grows by the inverse of the factor and the rectangle shrinks by it, so
        // tiles keep their size on screen. At factor 0.5 a rectangle 200 wide becomes 100 units at
        // scale 2, and a 100 pixel tile is drawn from its 50 pixel copy.
        m_painter->setTransform(QTransform(transform).scale(1.0 / factor, 1.0 / factor));
        const QRectF scaled(rect.x() * factor, rect.y() * factor, rect.width() * factor, rect.height() * factor);
        m_painter->drawTiledPixmap(scaled, *selected, QPointF(0, 0));
    } else {
        m_painter->setTransform(transform);
        m_painter->drawTiledPixmap(rect, *selected, QPointF(0, 0));
    }
}

void C_TRenderer2DQtSoft::DrawPath(const QTransform& transform, const QColor& color, const QPainterPath& path,
                                   int width, bool antialias)
{
    TASSERT_GUI_THREAD();
    if (!Drawing(m_painter)) return;
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, antialias);
    m_painter->setRenderHint(QPainter::Antialiasing, antialias);
    m_painter->setTransform(transform);
    // The transform scales the pen along with the path, except at width 0, which Qt strokes one
    // pixel wide at any scale.
    m_painter->setPen(QPen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter->drawPath(path);
}

int C_TRenderer2DQtSoft::ShadowOffset(int pointSize)
{
    // A tenth of the point size, kept between 1 and 5: 24 points give 2, 5 points give 1 and 80
    // points give 5. A font sized in pixels reports -1 and also gets 1.
    return qBound(1, pointSize / 10, 5);
}

void C_TRenderer2DQtSoft::DrawText(const QTransform& transform, const QColor& color, const QFont& font,
                                   const QRectF& rect, const QString& text, int flags, bool shadow,
                                   QRect& screenRect)
{
    TASSERT_GUI_THREAD();
    // Emptied before the first exit, so that text which is not painted claims no screen area.
    screenRect = QRect();
    if (!Drawing(m_painter)) return;
    m_painter->setTransform(transform);
    m_painter->setFont(font);
    const bool lowered = color.alpha() < 250;
    if (lowered) m_painter->setOpacity(color.alpha() / 255.0);
    int offset = 0;
    if (shadow) {
        offset = ShadowOffset(font.pointSize());
        m_painter->setPen(Qt::black);
        // The shadow is painted first so that the text covers it.
        m_painter->drawText(rect.translated(offset, offset), flags, text);
    }
    m_painter->setPen(color);
    QRectF bounds;
    m_painter->drawText(rect, flags, text, &bounds);
    if (lowered) m_painter->setOpacity(1.0);
    screenRect = transform.mapRect(bounds).toRect();
    if (shadow) screenRect.adjust(0, 0, offset, offset);
    // toRect rounds to the nearest pixel and may cut into the glyphs: a left edge at 10.6 becomes
    // 11, and the extra pixel brings it back to 10.
    screenRect.adjust(-1, -1, 1, 1);
}

void C_TRenderer2DQtSoft::DrawStyledText(const QTransform& transform, const QColor& color, const QFont& font,
                                         const QRectF& rect, const QString& text, int flags, bool shadow,
                                         bool underline, bool italic, bool bold, QRect& screenRect)
{
    TASSERT_GUI_THREAD();
    QFont styled = font;
    if (underline) styled.setUnderline(true);
    if (italic) styled.setItalic(true);
    if (bold) styled.setBold(true);
    DrawText(transform, color, styled, rect, text, flags, shadow, screenRect);
}

namespace {
// A closed box's button as the script's code: Ok 1, Cancel 2, Yes 4, No 8, any other itself.
int ScriptButtonCode(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return TScriptDialogBox::OK;
    case QMessageBox::Cancel:
        return TScriptDialogBox::CANCEL;
    case QMessageBox::Yes:
        return TScriptDialogBox::YES;
    case QMessageBox::No:
        return TScriptDialogBox::NO;
    default:
        return button;
    }
}

C_TEventManager* WidgetEventManager()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}
}  // namespace

void C_TRenderer2DQtSoft::dialogBoxCloseMessageSlot(int id, int button)
{
    TASSERT_GUI_THREAD();
    C_TEventManager* events = WidgetEventManager();
    // Without a core or its event manager nobody can receive the answer, so it is dropped.
    if (!events) return;
    TEvent closed(TScriptEvent::DialogBoxEvent);
    closed.m_value = id;
    closed.m_value2 = ScriptButtonCode(button);
    events->PostEvent(closed);
}

// ---- events ---------------------------------------------------------------------------

bool C_TRenderer2DQtSoft::event(QEvent* event)
{
    C_TInput* input = C_TInput::GetInstance();
    switch (event->type()) {
    case QEvent::KeyPress:
        // Tab belongs to the scripts: it never moves the focus out of the scene.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
            if (input) input->OnKeyEvent(static_cast<QKeyEvent*>(event));
            // Returned even without an input handler, because QWidget::event would use the key to
            // move the focus.
            return true;
        }
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (input) input->OnTouchEvent(static_cast<QTouchEvent*>(event));
        // Qt sends the later updates of a touch only to a widget that accepted its begin.
        event->accept();
        return true;
    case QEvent::Gesture:
        // Unlike touches, gestures go to the base class when there is no input handler.
        if (!input) break;
        input->OnGestureEvent(static_cast<QGestureEvent*>(event));
        event->accept();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

// Presses, releases, double clicks and moves all come through here, so only the event's type tells
// them apart.
void C_TRenderer2DQtSoft::HandleMouse(QMouseEvent* event)
{
    if (C_TInput* input = C_TInput::GetInstance()) input->OnMouseEvent(event);
}

void C_TRenderer2DQtSoft::HandleKey(QKeyEvent* event)
{
    if (C_TInput* input = C_TInput::GetInstance()) input->OnKeyEvent(event);
}

void C_TRenderer2DQtSoft::mousePressEvent(QMouseEvent* event)
{
    HandleMouse(event);
}

void C_TRenderer2DQtSoft::mouseReleaseEvent(QMouseEvent* event)
{
    HandleMouse(event);
}

void C_TRenderer2DQtSoft::mouseDoubleClickEvent(QMouseEvent* event)
{
    HandleMouse(event);
}

void C_TRenderer2DQtSoft::mouseMoveEvent(QMouseEvent* event)
{
    HandleMouse(event);
}

void C_TRenderer2DQtSoft::wheelEvent(QWheelEvent* event)
{
    if (C_TInput* input = C_TInput::GetInstance()) input->OnWheelEvent(event);
}

void C_TRenderer2DQtSoft::keyPressEvent(QKeyEvent* event)
{
    HandleKey(event);
}

void C_TRenderer2DQtSoft::keyReleaseEvent(QKeyEvent* event)
{
    HandleKey(event);
}

// The empty override suppresses the repaint that QWidget asks for on a focus change; the same
// holds for losing the focus.
void C_TRenderer2DQtSoft::focusInEvent(QFocusEvent*) {}

void C_TRenderer2DQtSoft::focusOutEvent(QFocusEvent*) {}

void C_TRenderer2DQtSoft::paintEvent(QPaintEvent* event)
{
    C_TMain* main = C_TMain::Get();
    if (main && main->IsStopped()) return;
    // The widget is opaque: all Qt asks for is painted, the background first. Qt also asks for
    // areas the scene did not mark (a panel above moved or hid): the sprites over them are
    // drawn too, or those areas would keep the panel's pixels.
    PaintIdleBackground(event->region());
    if (main && main->IsPackageLoaded()) {
        // Must happen before the view draws, since both the clip and IsDirty read this region.
        m_dirtyRegion += event->region();
        if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->Draw();
        if (C_TDevTools* tools = main->GetDevTools()) tools->update();
    }
    // Counted for each paint that gets this far, with or without a loaded package.
    if (C_TDataHolder* frames = C_TDataHolder::GetInstance()) frames->AddFrame();
}

void C_TRenderer2DQtSoft::SetIdleBackground(const QPixmap& picture)
{
    TASSERT_GUI_THREAD();
    m_idleBackground = picture;
    // The scaled copy belongs to the old picture; a null one makes the next paint rebuild it.
    m_idleScaled = QPixmap();
    update();
}

void C_TRenderer2DQtSoft::PaintIdleBackground(const QRegion& region)
{
    // This painter is separate from the frame's and ends with the function. Only one painter can
    // be active on the widget at a time, so it must be gone before the view's frame begins.
    QPainter painter(this);
    painter.setClipRegion(region);
    if (m_idleBackground.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // The scaled copy is reused until the picture or the widget's size changes. It covers the
    // whole widget and overhangs in at most one direction: 400 by 200 in a widget of 800 by 800
    // becomes 1600 by 800 and starts at x -400.
    if (m_idleScaled.isNull())
        m_idleScaled = m_idleBackground.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    // Centred as the window's background frames place theirs, so the pages match.
    painter.drawPixmap((width() - m_idleScaled.width()) / 2, (height() - m_idleScaled.height()) / 2, m_idleScaled);
}

void C_TRenderer2DQtSoft::moveEvent(QMoveEvent*) {}

void C_TRenderer2DQtSoft::resizeEvent(QResizeEvent*)
{
    m_idleScaled = QPixmap();
    m_fullRepaintRequested = true;
    // Restarts the count, so that a full repaint already running is not ended by the next EndFrame
    // just as the new size needs it.
    m_fullRepaintFrames = 0;
}

void C_TRenderer2DQtSoft::closeEvent(QCloseEvent* event)
{
    C_TMain* main = C_TMain::Get();
    if (I_TAdminGUI* gui = main ? main->GetGUI() : nullptr) gui->MessageFromCore(TGuiMessage::CORE_QUIT_TABLE, 0, QString());
    // The GUI decides what a close means; the widget stays.
    event->ignore();
}

void C_TRenderer2DQtSoft::dragEnterEvent(QDragEnterEvent* event)
{
    C_TMain* main = C_TMain::Get();
    // Qt delivers a drop only after the drag was accepted on entry, and that decision is left to
    // the drop manager; without one, nothing is accepted here.
    if (C_TDropfile* drops = main ? main->GetDropManager() : nullptr) drops->DragEnterEvent(event);
}

void C_TRenderer2DQtSoft::dropEvent(QDropEvent* event)
{
    C_TMain* main = C_TMain::Get();
    if (C_TDropfile* drops = main ? main->GetDropManager() : nullptr) drops->DropEvent(event);
}

void C_TRenderer2DQtSoft::inputMethodEvent(QInputMethodEvent* event)
{
    if (C_TInput* input = C_TInput::GetInstance()) input->OnInputMethodEvent(event);
    // Accepted with or without an input handler, so the composed text is not offered elsewhere.
    event->accept();
}
