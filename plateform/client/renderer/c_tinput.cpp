/*
 * Keeps the state of mouse, fingers, wheel and keys between two core steps and passes input on to
 * the event manager. The handlers write the pointer slots and at once queue copies of Qt events or
 * script records; UpdateFrame later turns positions into movement and clears what counts per step.
 * Touch goes before the mouse: while a finger is down mouse events are dropped, and after a touch
 * event slot 0 is a copy of slot 1. The time of the last input feeds CheckInactivity, which does
 * nothing until MarkActivity has run. Without an event manager the events are lost, but the slots
 * still change.
 */
#include "c_tinput.h"

#include "tendreasons.h"
#include "tlinegeometry.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tdropfile.h"
#include "c_teventmanager.h"
#include "c_tgesturesnapshot.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_trenderer2dqtsoft.h"
#include "c_troom.h"
#include "c_twindowsevent.h"
#include "i_tpackagemanager.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTouchEvent>
#include <QWheelEvent>

#include <climits>
#include <cmath>

namespace {

// A wheel notch.
constexpr int kWheelStep = 120;
// A second tap this close (Manhattan, widget pixels) to the first is a double tap.
constexpr double kDoubleTapDistance = 24;
// A second tap within this many double-click intervals is a double tap.
constexpr double kDoubleTapIntervals = 1.15;
// Forward wheel steps go to slot 3, backward ones to slot 4.
constexpr int kWheelForwardSlot = 3;
constexpr int kWheelBackwardSlot = 4;
constexpr int kFirstFingerSlot = 1;

C_TEventManager* Events()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}

// The running package's script bridge; null without one.
C_TLUABridge* RunningBridge()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (!packages || !packages->IsPackageRunning()) return nullptr;
    C_TPackage* package = packages->GetCurrentPackage();
    return package ? package->GetScriptBridge() : nullptr;
}

void PostKey(int type, int key, bool autoRepeat, const QString& text)
{
    C_TEventManager* events = Events();
    if (!events) return;
    TEvent record(type);
    record.m_value = key;
    record.m_flag = autoRepeat;
    record.m_text = text;
    events->PostEvent(record);
}
}  // namespace

void C_TInput::Create()
{
    C_TSingleton<C_TInput>::Create();
}

C_TInput* C_TInput::GetInstance()
{
    return C_TSingleton<C_TInput>::Get();
}

void C_TInput::Delete()
{
    C_TSingleton<C_TInput>::Destroy();
}

C_TInput::C_TInput() = default;

C_TInput::~C_TInput()
{
    TTRACE(QStringLiteral("C_TInput::~C_TInput"));
}

void C_TInput::Init()
{
    TTRACE(QStringLiteral("C_TInput::Init"));
    for (S_TPointerSlot& slot : m_pointers) slot.Reset();
    m_touchSeen = false;
    m_touchActive = false;
    m_releaseAll = false;
    m_typedText.clear();
    m_heldKeys.clear();
    // Measured from 0 the idle time could be huge, so the check is off until MarkActivity stamps a
    // real time.
    m_lastInputTime.store(0);
    m_inactivityCheck = false;
    m_tapSet = false;
    m_lastTapTime = 0;
    m_lastTapPos = QPointF();
    m_modifiers = 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect();
    // QRect's right and bottom are the last pixels inside: 0 to 1919 gives 1919 - 0 + 1 = 1920.
    // Without a screen the empty QRect has right at -1, so the size is 0 and MoveSystemCursor does
    // nothing.
    m_screenWidth = geometry.right() - geometry.left() + 1;
    m_screenHeight = geometry.bottom() - geometry.top() + 1;
    if (!m_nativeFilter) {
        m_nativeFilter = std::make_unique<C_TWindowsEvent>();
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installNativeEventFilter(m_nativeFilter.get());
    }
}

const S_TPointerSlot* C_TInput::GetPointer(int index) const
{
    return index >= 0 && index < kPointerCount ? &m_pointers[static_cast<size_t>(index)] : nullptr;
}

// ---- queries -------------------------------------------------------------------------

bool C_TInput::IsKeyDown(int key) const
{
    // A key counts from its press until UpdateFrame empties the list. Its release does not take it
    // out, so a press and release within one step is still seen.
    return m_heldKeys.contains(key);
}

int C_TInput::FindFingerSlot(int id) const
{
    // -1 marks a slot that holds no finger.
    if (id < 0) return -1;
    // Starts at slot 1: after touch input slot 0 is a copy with id 0 and would be found instead of
    // that finger's own slot.
    for (int slot = kFirstFingerSlot; slot < kPointerCount; ++slot)
        if (m_pointers[static_cast<size_t>(slot)].m_id == id) return slot;
    return -1;
}

const S_TPointerSlot* C_TInput::GetFingerSlot(int id)
{
    const int held = FindFingerSlot(id);
    if (held >= 0) return &Slot(held);
    for (int slot = kFirstFingerSlot; slot < kPointerCount; ++slot) {
        // Free means not pressed, even if the slot still carries the id of a lifted finger, which
        // is then overwritten. Claiming sets only the id, so the slot stays free for another id
        // until a touch event presses it.
        if (Slot(slot).m_pressed) continue;
        TLOG1(QStringLiteral("new finger %1").arg(id));
        Slot(slot).m_id = id;
        return &Slot(slot);
    }
    return nullptr;
}

QString C_TInput::TakeTypedText()
{
    QString text;
    text.swap(m_typedText);
    return text;
}

void C_TInput::StampInput()
{
    m_lastInputTime.store(C_TClock::MonotonicMs());
}

// ---- activity --------------------------------------------------------------------------

void C_TInput::MarkActivity()
{
    TTRACE(QStringLiteral("C_TInput::MarkActivity"));
    m_inactivityCheck = true;
    StampInput();
}

void C_TInput::ResetInactivity()
{
    TTRACE(QStringLiteral("C_TInput::ResetInactivity"));
    // Neither the last input time nor the idle levels already told change here.
    m_modifiers = 0;
}

void C_TInput::CheckInactivity()
{
    TASSERT_GUI_THREAD();
    if (!m_inactivityCheck) return;
    const qint64 now = C_TClock::MonotonicMs();
    // Signed: a stamp from another thread may land after "now" was read; that is no idle time,
    // not a huge one.
    const qint64 elapsed = qMax<qint64>(0, now - m_lastInputTime.load());

    C_TMain* main = C_TMain::Get();
    const C_TRoom* room = main ? main->GetRoom() : nullptr;
    const qint64 limit = room ? room->GetInactivityBeforeEndSession() : qint64(C_TRoom::kInactivityMs);
    // Tested before the levels: with a room limit of 30000 ms level 3 is never told, because this
    // branch returns first.
    if (elapsed > limit) {
        if (main && main->IsInTable() && !main->IsUnpluggedMode()) main->RequestEndTable(TEndReason::kTimeout, false);
        // Starts the count anew, so a request can come once per limit and not in every step. The
        // next step then sees little idle time and tells the scripts level 0 if a level was told
        // before.
        m_lastInputTime.store(now);
        return;
    }

    C_TLUABridge* bridge = RunningBridge();
    const auto report = [bridge](bool& sent, int level) {
        // Without a running package the flag stays false, so the level can still be told once a
        // bridge is there.
        if (sent || !bridge) return;
        sent = true;
        bridge->PlateformCallBack(QStringLiteral("INACTIVITY"), QVariantList{QVariant(level)});
    };
    // Highest level first, and strictly above: 25000 ms gives level 2, exactly 10000 gives none.
    // If steps stall and the idle time jumps from 5000 to 45000 ms, only level 3 is told.
    if (elapsed > kLevel3Ms) {
        report(m_level3Sent, 3);
    } else if (elapsed > kLevel2Ms) {
        report(m_level2Sent, 2);
    } else if (elapsed > kLevel1Ms) {
        report(m_level1Sent, 1);
    } else {
        // Input came back: level 0 is sent only if some level was told before. The flags fall even
        // without a bridge.
        if ((m_level1Sent || m_level2Sent || m_level3Sent) && bridge)
            bridge->PlateformCallBack(QStringLiteral("INACTIVITY"), QVariantList{QVariant(0)});
        m_level1Sent = m_level2Sent = m_level3Sent = false;
    }
}

void C_TInput::UpdateFrame()
{
    TASSERT_GUI_THREAD();
    for (S_TPointerSlot& slot : m_pointers) {
        // Movement since the end of the last frame, or since a press within this one: pressed at
        // 100 and moved to 130 gives 30. The previous position then catches up, so a step without
        // events gives 0.
        slot.m_dx = slot.m_pressed ? slot.m_x - slot.m_prevX : 0;
        slot.m_dy = slot.m_pressed ? slot.m_y - slot.m_prevY : 0;
        slot.m_prevX = slot.m_x;
        slot.m_prevY = slot.m_y;
        slot.m_transitions = 0;
        if (m_releaseAll) {
            slot.m_pressed = false;
            slot.m_x = S_TPointerSlot::kNoPosition;
            slot.m_y = S_TPointerSlot::kNoPosition;
        }
    }
    m_heldKeys.clear();
    m_releaseAll = false;
}

// ---- the virtual keyboard --------------------------------------------------------------

void C_TInput::SetCommitString(const QString&) {}

void C_TInput::CloseVirtualKeyboard()
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    main->SendToGUIAsynch(TGuiMessage::CORE_VIRTUAL_KEYBOARD_CLOSED, QString());
    main->ForceNewRender();
}

// ---- mouse and wheel -------------------------------------------------------------------

void C_TInput::OnMouseEvent(QMouseEvent* event)
{
    TASSERT_GUI_THREAD();
    if (!event) return;
    // A finger is down, or the system made the event (from touch): the touch path has it.
    if (m_touchActive || event->source() != Qt::MouseEventNotSynthesized) {
        event->accept();
        return;
    }
    StampInput();

    double x = event->localPos().x();
    double y = event->localPos().y();
    if (const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) {
        // During a drag the pointer may be outside the widget. With a width of 800, -12 becomes 0
        // and 805 becomes 800. Only the slot gets the bounded position; the copy queued below
        // keeps the original one.
        x = qBound(0.0, x, double(widget->width()));
        y = qBound(0.0, y, double(widget->height()));
    }
    S_TPointerSlot& mouse = Slot(0);
    const bool leftHeld = event->buttons() & Qt::LeftButton;
    // button() names the button that caused the event, so moves skip this block. The previous
    // position is set to the same point, so the way to the press does not count as movement.
    if (event->button() == Qt::LeftButton) {
        ++mouse.m_transitions;
        mouse.m_prevX = TLineGeometry::ClampTrunc(x);
        mouse.m_prevY = TLineGeometry::ClampTrunc(y);
        mouse.m_pressed = leftHeld;
    }
    if (leftHeld) mouse.m_pressed = true;
    mouse.m_x = TLineGeometry::ClampTrunc(x);
    mouse.m_y = TLineGeometry::ClampTrunc(y);
    mouse.m_screenX = TLineGeometry::ClampTrunc(event->screenPos().x());
    mouse.m_screenY = TLineGeometry::ClampTrunc(event->screenPos().y());

    if (C_TEventManager* events = Events()) events->PushMouseEvent(new QMouseEvent(*event));
}

void C_TInput::OnWheelEvent(QWheelEvent* event)
{
    TASSERT_GUI_THREAD();
    if (!event) return;
    StampInput();
    const int vertical = event->angleDelta().y();
    const int x = TLineGeometry::ClampTrunc(event->position().x());
    const int y = TLineGeometry::ClampTrunc(event->position().y());
    S_TPointerSlot& wheel = Slot(vertical >= 0 ? kWheelForwardSlot : kWheelBackwardSlot);
    wheel.m_x = wheel.m_prevX = x;
    wheel.m_y = wheel.m_prevY = y;
    wheel.m_pressed = !event->angleDelta().isNull();
    // In 64 bits: the magnitude of INT_MIN does not fit an int.
    wheel.m_transitions += static_cast<int>(std::llabs(qint64(vertical)) / kWheelStep);

    if (C_TEventManager* events = Events()) {
        TEvent record(TScriptEvent::MouseWheel);
        record.m_x = event->position().x();
        record.m_y = event->position().y();
        record.m_values = {float(vertical / double(kWheelStep))};
        events->PostEvent(record);
    }
}

// ---- keys ------------------------------------------------------------------------------

void C_TInput::OnKeyEvent(QKeyEvent* event)
{
    TASSERT_GUI_THREAD();
    if (!event) return;
    m_modifiers = int(event->modifiers());
    // Typing is input as much as pointing is: without this a user who only types would be
    // timed out of the table.
    StampInput();
    const int key = event->key();
    if (event->type() == QEvent::KeyPress) {
        if (key == Qt::Key_Paste || event->matches(QKeySequence::Paste)) {
            PostPaste(event);
            return;
        }
        // Key 0 is left to OnInputMethodEvent, which posts committed text with it.
        if (key == 0) return;
        QString text = event->text();
        if (key == Qt::Key_Copy || event->matches(QKeySequence::Copy))
            text = QStringLiteral("key_copy");
        else if (key == Qt::Key_Tab)
            text = QStringLiteral("    ");
        PostKey(TScriptEvent::KeyPress, key, event->isAutoRepeat(), text);
        if (!m_heldKeys.contains(key)) m_heldKeys.append(key);
    } else if (event->type() == QEvent::KeyRelease && key != 0) {
        PostKey(TScriptEvent::KeyUp, key, event->isAutoRepeat(), event->text());
    }
}

// The clipboard goes to the drop manager first (pictures, files); what it leaves is text for
// the scripts.
void C_TInput::PostPaste(QKeyEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    C_TMain* main = C_TMain::Get();
    C_TDropfile* drops = main ? main->GetDropManager() : nullptr;
    // A paste has no place of its own, so (0, 0) is passed. If the drop manager takes the data, no
    // key event is posted.
    if (data && drops && drops->DropMimeData(data, QPointF(0, 0))) return;
    const QString text = data ? data->text().left(kPasteLimit) : QString();
    PostKey(TScriptEvent::KeyPress, event->key(), event->isAutoRepeat(), QStringLiteral("key_col ") + text);
}

void C_TInput::OnInputMethodEvent(QInputMethodEvent* event)
{
    TASSERT_GUI_THREAD();
    if (!event) return;
    // A committed text arrives as a key press without key: key 0, flag false and "key_col "
    // followed by the text.
    if (!event->commitString().isEmpty())
        PostKey(TScriptEvent::KeyPress, 0, false, QStringLiteral("key_col ") + event->commitString());
    event->accept();
}

// ---- touch and gestures ----------------------------------------------------------------

void C_TInput::ResetTouchSlots()
{
    // The transitions of the frame stay counted.
    for (int slot = kFirstFingerSlot; slot < kPointerCount; ++slot) {
        const int transitions = Slot(slot).m_transitions;
        Slot(slot).Reset();
        Slot(slot).m_transitions = transitions;
    }
}

void C_TInput::OnTouchEvent(QTouchEvent* event)
{
    TASSERT_GUI_THREAD();
    if (!event) return;
    StampInput();
    m_touchActive = true;
    m_touchSeen = true;
    // TouchBegin opens a new sequence, so ids and presses left from an earlier one must not hold
    // slots.
    if (event->type() == QEvent::TouchBegin) ResetTouchSlots();

    const QList<QTouchEvent::TouchPoint>& points = event->touchPoints();
    QList<int> placed;
    const auto update = [&placed](S_TPointerSlot& slot, const QTouchEvent::TouchPoint& point) {
        const bool pressed = point.state() != Qt::TouchPointReleased;
        const int x = TLineGeometry::ClampTrunc(point.pos().x());
        const int y = TLineGeometry::ClampTrunc(point.pos().y());
        // A finger going down or up sets the previous position to the current point, so the jump
        // from its old place, or from kNoPosition, does not count as movement.
        if (pressed != slot.m_pressed) {
            ++slot.m_transitions;
            slot.m_prevX = x;
            slot.m_prevY = y;
        }
        slot.m_pressed = pressed;
        slot.m_x = x;
        slot.m_y = y;
        slot.m_screenX = TLineGeometry::ClampTrunc(point.screenPos().x());
        slot.m_screenY = TLineGeometry::ClampTrunc(point.screenPos().y());
        placed.append(point.id());
    };
    // Fingers already bound keep their slot; the others take the free ones in order.
    QList<const QTouchEvent::TouchPoint*> newcomers;
    // Known fingers go first. With slot 1 held by id 5 and points in the order 7, 5, a single pass
    // would give slot 1 to 7; this way 5 keeps it and 7 goes to slot 2.
    for (const QTouchEvent::TouchPoint& point : points) {
        const int slot = FindFingerSlot(point.id());
        if (slot >= 0)
            update(Slot(slot), point);
        else
            newcomers.append(&point);
    }
    int next = kFirstFingerSlot;
    for (const QTouchEvent::TouchPoint* point : newcomers) {
        while (next < kPointerCount && placed.contains(Slot(next).m_id)) ++next;
        // More than eight fingers: the rest get no slot.
        if (next >= kPointerCount) break;
        Slot(next).m_id = point->id();
        update(Slot(next), *point);
        ++next;
    }

    if (event->type() == QEvent::TouchEnd) {
        m_touchActive = false;
        m_releaseAll = true;
    }
    if (C_TEventManager* events = Events()) events->PushMouseEvent(new QTouchEvent(*event));

    // Code that reads slot 0 follows the first finger as if it were the mouse. The copy has to
    // come after the finger slots are updated.
    Slot(0) = Slot(kFirstFingerSlot);
    Slot(0).m_id = 0;

    // Only a lone finger acts as the mouse. Its event goes straight to the queue, behind the touch
    // event, since OnMouseEvent would drop it while a finger is down.
    if (points.size() == 1) {
        const QTouchEvent::TouchPoint& point = points.first();
        MoveSystemCursor(TLineGeometry::ClampTrunc(point.screenPos().x()), TLineGeometry::ClampTrunc(point.screenPos().y()));
        EmulateMouse(int(point.state()), point.pos(), point.screenPos());
    }
}

void C_TInput::MoveSystemCursor(int screenX, int screenY)
{
    // No screen, nowhere to move to.
    if (m_screenWidth <= 0 || m_screenHeight <= 0) return;
    QCursor::setPos(screenX, screenY);
}

void C_TInput::EmulateMouse(int state, const QPointF& pos, const QPointF& screenPos)
{
    QEvent::Type type = QEvent::MouseMove;
    const double distance = (pos - m_lastTapPos).manhattanLength();
    if (state == Qt::TouchPointReleased) {
        type = QEvent::MouseButtonRelease;
        // A finger lifted 24 or more from its tap was a swipe and cannot be the first half of a
        // double tap. The distance adds both axes: (10, 10) gives 20 and still counts, (12, 12)
        // gives 24 and does not.
        if (distance >= kDoubleTapDistance) m_tapSet = false;
    } else if (state == Qt::TouchPointPressed) {
        const qint64 now = C_TClock::MonotonicMs();
        // The time runs from press to press: a double-click interval of 400 ms allows 460 ms.
        const double window = QApplication::doubleClickInterval() * kDoubleTapIntervals;
        if (m_tapSet && double(now - m_lastTapTime) < window && distance < kDoubleTapDistance) {
            type = QEvent::MouseButtonDblClick;
            // Disarmed, so three quick taps give press, double click, press.
            m_tapSet = false;
        } else {
            type = QEvent::MouseButtonPress;
            m_tapSet = true;
            m_lastTapTime = now;
            m_lastTapPos = pos;
        }
    }
    if (C_TEventManager* events = Events())
        events->PushMouseEvent(new QMouseEvent(type, pos, pos, screenPos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

void C_TInput::OnGestureEvent(QGestureEvent* event)
{
    TASSERT_GUI_THREAD();
    if (!event) return;
    // Qt reuses its gesture objects: the queue gets their state as it is now.
    if (C_TEventManager* events = Events()) events->PushMouseEvent(C_TGestureSnapshot::FromEvent(event));
    event->accept();
}
