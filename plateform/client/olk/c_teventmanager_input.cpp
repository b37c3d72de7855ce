// The input side of the event manager: copied Qt pointer events become script events for the
// items under the pointers, with clicks, double clicks, drags, held presses and hovering, and
// the pick-up and drop of the items that scripts drag.
//
// Every item is held by id and looked up again after anything that can run script code (a
// delivery, a scene object's release, an item's release with its BeforeRelease): a handler
// may delete any item, the one it was called for included.
#include "c_teventmanager.h"

#include "c_olksynchobject.h"

#include "c_tclientsynchitem.h"
#include "c_tclock.h"
#include "c_tgesturesnapshot.h"
#include "c_tinput.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"
#include "tacquiretags.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTouchEvent>
#include <QTransform>

#include <cmath>

namespace TInputSteps {

// A move farther than this from the press (Manhattan, widget pixels) starts a drag.
constexpr int kDragDistance = 7;
// The click radius once touch input has been seen (12 before).
constexpr int kTouchClickRadius = 24;
// A press held still longer than this is a long touch (ms).
constexpr qint64 kLongTouchMs = 500;
// Touch points are hit tested down to this depth (the hand's top z).
constexpr int kTouchZLimit = C_TScene::kTopZForHand;
// The scene's own depth limit.
constexpr int kSceneZLimit = -1;
// The acquire tag of a drag.
constexpr int kActionDrag = TAcquireTag::ActionDrag;

// The distance is the sum of both offsets, so a move of 4 across and 3 down counts as 7. The drag
// threshold and the click radius both use this measure and have to stay comparable.
int Manhattan(const QPoint& a, const QPoint& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

// The script button number of a Qt button: middle is 3, other buttons keep Qt's value.
int ButtonNumber(Qt::MouseButton button)
{
    // Qt's left and right buttons are 1 and 2 and its middle button is 4, so 4 becomes 3. A move
    // event has no button of its own and gives 0.
    return button == Qt::MiddleButton ? 3 : int(button);
}

// Null while there is no C_TMain; FindItem passes that on as "no such item", so its callers need a
// single null test.
C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

// The live item of that id, silently; null for 0 or an id that names none.
C_TItem* FindItem(quint32 id)
{
    C_TItemManager* items = id ? Items() : nullptr;
    // The cast also gives null when the id names something that is not a C_TItem.
    return items ? dynamic_cast<C_TItem*>(items->GetItem(id)) : nullptr;
}

// Null when there is no 2D view; HitTest then reports that nothing was hit.
C_TRendererDisplay* Display()
{
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    return view ? view->GetDisplay() : nullptr;
}

// The pointer is good until script code next runs, so callers take the id from it with IdOf and
// pass that on. A larger or smaller zLimit is what sets touch apart from the mouse here.
C_TItem* HitTest(const QPoint& pos, int zLimit)
{
    C_TRendererDisplay* display = Display();
    return display ? display->FindObjectAt(pos.x(), pos.y(), C_TItem::FLAG_FOCUS, nullptr, zLimit, 0) : nullptr;
}

// 0 stands for "no item" throughout the slots, and FindItem turns it back into null.
quint32 IdOf(const C_TItem* item)
{
    return item ? item->GetID() : 0;
}

// An item that is gone counts as not movable, so a press on a deleted item cannot turn into a
// drag.
bool IsMovable(quint32 id)
{
    const C_TItem* item = FindItem(id);
    return item && item->GetFlag(C_TItem::FLAG_MOVE);
}

// The angle in [0, 360): QTransform is exact at 90, 180 and 270 only in that range.
double NormalisedAngle(double degrees)
{
    // fmod of an infinite or NaN angle is NaN, which would spread into every mapped coordinate; no
    // rotation is used instead.
    if (!std::isfinite(degrees)) return 0;
    double a = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its first argument: -450 gives -90, and adding 360 gives 270.
    if (a < 0) a += 360.0;
    return a;
}

// The release runs BeforeRelease, so item pointers held by the caller are stale afterwards, and
// slot fields that script code may read or set should be settled before the call.
void ReleaseItem(quint32 id)
{
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    C_TItem* item = FindItem(id);
    if (synch && item) synch->Release(item);
}

}  // namespace TInputSteps

// Takes ownership of the event, which must come from new. It is deleted by ManageSystemEvents once
// handled, or by ResetInput if that comes first.
void C_TEventManager::PushMouseEvent(QEvent* event)
{
    C_TMutexLocker lock(&m_inputMutex);
    m_inputEvents.emplace_back(event);
}

void C_TEventManager::ManageSystemEvents()
{
    std::vector<std::unique_ptr<QEvent>> taken;
    {
        C_TMutexLocker lock(&m_inputMutex);
        // Swapping keeps the lock short and leaves it free while handlers run, so a handler can
        // cause a push or a ResetInput without blocking on it. Events pushed meanwhile wait for
        // the next step.
        taken.swap(m_inputEvents);
    }
    // Only the newest mouse move of the step counts: one hit test per step however fast the
    // mouse goes. The older moves are freed with the taken list.
    int newestMove = -1;
    // Searching from the end finds the last move. For move, press, move, release the index is 2:
    // the move at 0 is skipped, while the press and the release keep their places around the one
    // that is handled.
    for (int i = int(taken.size()) - 1; i >= 0 && newestMove < 0; --i)
        if (taken[size_t(i)] && taken[size_t(i)]->type() == QEvent::MouseMove) newestMove = i;
    // A Reset from a handler drops the rest of the step's input too.
    const int resets = m_inputResets;
    // The counter is compared before each event, so a ResetInput made by a handler ends the loop
    // after the current event; the remaining ones are freed with the list.
    for (int i = 0; i < int(taken.size()) && resets == m_inputResets; ++i) {
        std::unique_ptr<QEvent>& event = taken[size_t(i)];
        if (!event) {
            TLOG_ERROR(QStringLiteral("ManageSystemEvents() Event is NULL"));
            continue;
        }
        switch (event->type()) {
        case QEvent::MouseMove:
            // Leaves the switch, not the loop, so the skipped move is still freed below.
            if (i != newestMove) break;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (auto* mouse = dynamic_cast<QMouseEvent*>(event.get())) ProcessMouseEvent(mouse);
            break;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            if (auto* touch = dynamic_cast<QTouchEvent*>(event.get())) ProcessTouchEvent(touch);
            break;
        case QEvent::Gesture:
            if (auto* snapshot = dynamic_cast<C_TGestureSnapshot*>(event.get())) {
                snapshot->accept();
                for (const S_TGestureState& gesture : snapshot->GetGestures()) ProcessGesture(gesture);
            }
            break;
        default:
            break;
        }
        event.reset();
    }
}

bool C_TEventManager::DeliverInput(const TEvent& event)
{
    // An earlier handler of the step may have deleted the item.
    if (event.m_itemId && !TInputSteps::FindItem(event.m_itemId)) return false;
    // Events with item id 0, such as a press on empty space, are not checked and go on to
    // DispatchEvent. The result tells ProcessMouseEvent whether the event was handled.
    return DispatchEvent(event);
}

// Gives the position in the item's own coordinates. Without an item, scene object or scene, the
// event keeps the screen position and item id 0, which is why callers that serve a particular item
// set m_itemId themselves. The type stays 0 until the caller fills it in.
TEvent C_TEventManager::MakeItemEvent(const QPoint& pos, C_TItem* item) const
{
    TEvent event(0);
    event.m_x = pos.x();
    event.m_y = pos.y();
    C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    C_TScene* scene = object ? object->GetScene() : nullptr;
    if (!scene) return event;
    QPointF globalPos;
    double globalAngle = 0;
    object->GetGlobalTransform(globalPos, globalAngle);
    // Undoes the item's placement: first the offset from its global position, then the turn by the
    // opposite angle. For an item turned by 90, -90 is normalised to 270, and a scene offset of
    // (10, 0) becomes (0, -10) in the item.
    const QPointF local = QTransform()
                              .rotate(TInputSteps::NormalisedAngle(-globalAngle))
                              .map(scene->ScreenToScene(pos.x(), pos.y()) - globalPos);
    event.m_x = local.x();
    event.m_y = local.y();
    event.m_itemId = item->GetID();
    return event;
}

// Works out one event for the item under the mouse, delivers it, then offers a copy to each other
// item registered for the same code. The type can change on the way: MouseEventToTEvent may turn a
// move into OnDrag or a release into OnClick.
void C_TEventManager::ProcessMouseEvent(const QMouseEvent* event)
{
    const QPoint pos = event->pos();
    C_TItem* hit = TInputSteps::HitTest(pos, TInputSteps::kSceneZLimit);
    TEvent built = MakeItemEvent(pos, hit);
    // The id is passed, not the pointer: ChangeHover inside runs handlers that may delete the hit
    // item. From here on, hit must not be dereferenced.
    MouseEventToTEvent(event, built, TInputSteps::IdOf(hit));
    // Qt sends this in place of the second press. It has only noted the time; the release that
    // follows becomes the script's double click.
    if (event->type() == QEvent::MouseButtonDblClick) return;

    const bool handled = DeliverInput(built);
    const int button = TInputSteps::ButtonNumber(event->button());
    // The list is a copy, so handlers may register or unregister items during the loop. It is
    // looked up by the original code: an item registered for OnClick is what receives
    // ClickSomewhere.
    for (quint32 id : RegisteredItemsFor(built.m_type)) {
        // This item had the event above. For a drop or a drag start, m_itemId is the carried or
        // pressed item, which need not be the one under the mouse.
        if (id == built.m_itemId) continue;
        C_TItem* item = TInputSteps::FindItem(id);
        if (!item) continue;
        TEvent copy = MakeItemEvent(pos, item);
        // MakeItemEvent leaves the id at 0 for an item without a scene object or scene, and the
        // copy still has to reach its listener.
        copy.m_itemId = id;
        copy.m_type = built.m_type;
        copy.m_value = button;
        if (built.m_type == TScriptEvent::OnClick) {
            copy.m_type = TScriptEvent::ClickSomewhere;
            // Lets a listener tell a click that the item under the mouse already dealt with from
            // one that nobody took.
            copy.m_flag = handled;
        } else if (built.m_type == TScriptEvent::MouseDblClick) {
            copy.m_type = TScriptEvent::MouseDblClickSomewhere;
            copy.m_flag = handled;
        }
        DeliverInput(copy);
    }
}

// Keeps the mouse's state in slot 0 and fills in the script event's type and value. The fields it
// records on a press are what later moves, releases and PostHeldPresses are judged against.
void C_TEventManager::MouseEventToTEvent(const QMouseEvent* event, TEvent& built, quint32 hit)
{
    S_TInputSlot& slot = m_slots[0];
    const QPoint pos = event->pos();
    const qint64 now = C_TClock::MonotonicMs();
    const bool left = event->button() == Qt::LeftButton;
    built.m_value = TInputSteps::ButtonNumber(event->button());

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        built.m_type = TScriptEvent::MousePress;
        // The press fields belong to the left button; the other buttons give MousePress without
        // starting a click, a drag or a held press.
        if (left) {
            slot.m_pressedItem = hit;
            // Kept in the pressed item's coordinates, as the grab point for OnDrag, while the
            // screen position below serves to measure distances.
            slot.m_pressPoint = QPointF(built.m_x, built.m_y);
            slot.m_pressScreenPos = pos;
            slot.m_pressTime = now;
            slot.m_pressHeld = true;
            TLOG1(QStringLiteral("C_TEventManager::MouseEventToTEvent() pressed on %1 at %2, %3")
                      .arg(hit)
                      .arg(pos.x())
                      .arg(pos.y()));
        }
        // The leave and enter events go out here, before the press itself is delivered. A press
        // can arrive over a new item with no handled move before it, since older moves of a step
        // are dropped.
        if (hit != slot.m_hoverItem) ChangeHover(pos, hit, 0);
        return;
    case QEvent::MouseMove:
        built.m_type = TScriptEvent::MouseMove;
        if (hit != slot.m_hoverItem) ChangeHover(pos, hit, 0);
        // May replace the move with an OnDrag for the pressed item; otherwise built remains a
        // MouseMove.
        if (event->buttons() & Qt::LeftButton) StartDragByMove(built, pos, 0);
        return;
    case QEvent::MouseButtonDblClick:
        // Arms the test in the release branch below, which looks at the time between this second
        // press and its release.
        slot.m_tapTime = now;
        slot.m_tapSet = true;
        return;
    case QEvent::MouseButtonRelease:
        break;
    default:
        return;
    }

    built.m_type = TScriptEvent::MouseUp;
    // The button came up before the item could be carried, so the request is withdrawn; otherwise
    // a late answer would attach the item with no button held.
    if (left && slot.m_pendingDragItem) ReleaseDraggedItem(0);
    // With a double click interval of 400 ms, a release 150 ms after the second press is a double
    // click, while one at 200 ms or later is treated as an ordinary release.
    if (slot.m_tapSet && now - slot.m_tapTime < QApplication::doubleClickInterval() / 2) {
        built.m_type = TScriptEvent::MouseDblClick;
        return;
    }
    slot.m_tapSet = false;
    slot.m_pressHeld = false;
    if (!left) return;
    EndPress(built, pos, hit, 0);
}

// Release steps shared by the mouse and touch: the drop of a carried item, else a click when
// the release is over the pressed item and near the press.
void C_TEventManager::EndPress(TEvent& built, const QPoint& pos, quint32 hit, int slotIndex)
{
    S_TInputSlot& slot = m_slots[slotIndex];
    if (const quint32 carried = slot.m_draggedItem) {
        // Cleared before the drop because its handlers run script code, which must find the slot
        // no longer carrying anything.
        slot.m_draggedItem = 0;
        slot.m_pressedItem = 0;
        C_TItem* item = TInputSteps::FindItem(carried);
        if (C_TSceneObject* object = item ? item->GetSceneObject() : nullptr) {
            object->Release(false);
            // The drop runs OnAttach: the item may be gone.
            item = TInputSteps::FindItem(carried);
            // Fetched after the drop, not before it, as script code has just run.
            C_TItemManager* items = TInputSteps::Items();
            C_TItemHistory* history = items ? items->GetHistory() : nullptr;
            if (item && history) history->EndChangeItem(item);
            item = TInputSteps::FindItem(carried);
        }
        if (item) {
            // MakeItemEvent builds a fresh event, so the release code and the button or pointer
            // number are saved and put back. The position becomes local to the dropped item, not
            // to the item under the pointer.
            const int code = built.m_type;
            const int value = built.m_value;
            built = MakeItemEvent(pos, item);
            built.m_type = code;
            built.m_value = value;
        }
        // Set even if the item is gone: DeliverInput then finds no such item and drops the direct
        // delivery, instead of sending the release to whatever lies under the pointer.
        built.m_itemId = carried;
        return;
    }
    // With a radius of 12, a release 7 across and 5 down from the press is still a click, and 8
    // and 5 make 13 and stay a plain release. Ids of 0 match too, so a click on empty space
    // becomes OnClick with no item and can reach listeners as ClickSomewhere.
    if (hit == slot.m_pressedItem && TInputSteps::Manhattan(pos, slot.m_pressScreenPos) <= m_clickRadius)
        built.m_type = TScriptEvent::OnClick;
    slot.m_pressedItem = 0;
}

// Turns a move into an offer to drag: OnDrag for the pressed item, true if made. Nothing moves
// yet; the item is carried once StartDrag has been called and the item is writable.
bool C_TEventManager::StartDragByMove(TEvent& built, const QPoint& pos, int slotIndex)
{
    S_TInputSlot& slot = m_slots[slotIndex];
    if (slot.m_draggedItem || slot.m_pendingDragItem || !slot.m_pressedItem) return false;
    // Offsets of 4 and 3 make 7 and are still no drag; 4 and 4 make 8 and are.
    if (TInputSteps::Manhattan(pos, slot.m_pressScreenPos) <= TInputSteps::kDragDistance) return false;
    // The press is left as it was for an item that cannot move, so a release near enough can still
    // be a click.
    if (!TInputSteps::IsMovable(slot.m_pressedItem)) return false;
    built = MakeItemEvent(pos, TInputSteps::FindItem(slot.m_pressedItem));
    built.m_type = TScriptEvent::OnDrag;
    // The event carries the point where the item was grabbed, not where the pointer is by now, so
    // the distance moved before the drag began does not shift the grip.
    built.m_x = slot.m_pressPoint.x();
    built.m_y = slot.m_pressPoint.y();
    built.m_value = slotIndex + 1;
    slot.m_pressHeld = false;
    // Forgetting the press makes the offer once per press and keeps the release over that item
    // from counting as a click.
    slot.m_pressedItem = 0;
    return true;
}

void C_TEventManager::ChangeHover(const QPoint& pos, quint32 newItem, int slotIndex)
{
    S_TInputSlot& slot = m_slots[slotIndex];
    const quint32 old = slot.m_hoverItem;
    // Stored before any handler runs, so code reached from MouseLeave or MouseEnter sees the new
    // hover state. Either id may be 0, and then its event is simply not sent.
    slot.m_hoverItem = newItem;
    if (C_TItem* item = TInputSteps::FindItem(old)) {
        TEvent leave = MakeItemEvent(pos, item);
        leave.m_type = TScriptEvent::MouseLeave;
        DeliverInput(leave);
    }
    // MouseLeave's handler may have deleted the new item.
    if (C_TItem* item = TInputSteps::FindItem(newItem)) {
        TEvent enter = MakeItemEvent(pos, item);
        enter.m_type = TScriptEvent::MouseEnter;
        DeliverInput(enter);
    }
}

void C_TEventManager::ProcessTouchEvent(const QTouchEvent* event)
{
    C_TInput* input = C_TInput::GetInstance();
    if (!input) return;
    for (const QTouchEvent::TouchPoint& point : event->touchPoints()) {
        const int slot = input->FindFingerSlot(point.id());
        // Slot 0 belongs to the mouse, so fingers use 1 up to kPointerSlotCount - 1; a finger
        // without such a slot is ignored.
        if (slot < 1 || slot >= kPointerSlotCount) continue;
        const QPoint pos = point.pos().toPoint();
        C_TItem* hit = TInputSteps::HitTest(pos, TInputSteps::kTouchZLimit);
        TEvent built = MakeItemEvent(pos, hit);
        TouchPointToTEvent(point, slot, built, TInputSteps::IdOf(hit));
        // A point that is neither pressed, moved nor released, such as a stationary finger, leaves
        // the code at 0 and has nothing to report.
        if (built.m_type == 0) continue;
        // Touch reaches only the items registered for the code, the touched one included.
        for (quint32 id : RegisteredItemsFor(built.m_type)) {
            C_TItem* item = TInputSteps::FindItem(id);
            if (!item) continue;
            TEvent copy = MakeItemEvent(pos, item);
            copy.m_itemId = id;
            copy.m_type = built.m_type;
            copy.m_value = slot + 1;
            if (built.m_type == TScriptEvent::OnClick) {
                copy.m_type = TScriptEvent::ClickSomewhere;
                // No direct delivery came before this one, so there is no handled result to pass
                // on.
                copy.m_flag = false;
            }
            DeliverInput(copy);
        }
    }
}

// The touch counterpart of MouseEventToTEvent, with a slot per finger so that several can press
// and drag independently. Scripts see the slot number plus 1 as the value: the finger in slot 1
// reports 2.
void C_TEventManager::TouchPointToTEvent(const QTouchEvent::TouchPoint& point, int slotIndex, TEvent& built,
                                         quint32 hit)
{
    S_TInputSlot& slot = m_slots[slotIndex];
    const QPoint pos = point.pos().toPoint();
    const qint64 now = C_TClock::MonotonicMs();
    built.m_value = slotIndex + 1;
    switch (point.state()) {
    case Qt::TouchPointPressed:
        built.m_type = TScriptEvent::TouchPress;
        TLOG1(QStringLiteral("TouchPress on %1").arg(hit));
        slot.m_pressedItem = hit;
        slot.m_pressPoint = QPointF(built.m_x, built.m_y);
        slot.m_pressScreenPos = pos;
        slot.m_pressTime = now;
        slot.m_pressHeld = true;
        TLOG1(QStringLiteral("C_TEventManager::TouchPointToTEvent() pressed on %1 at %2, %3")
                  .arg(hit)
                  .arg(pos.x())
                  .arg(pos.y()));
        if (hit != slot.m_hoverItem) ChangeHover(pos, hit, slotIndex);
        return;
    case Qt::TouchPointMoved:
        built.m_type = TScriptEvent::TouchMove;
        if (hit != slot.m_hoverItem) ChangeHover(pos, hit, slotIndex);
        StartDragByMove(built, pos, slotIndex);
        return;
    case Qt::TouchPointReleased:
        break;
    default:
        return;
    }
    built.m_type = TScriptEvent::TouchUp;
    // Does nothing unless the slot still waits for an item to become writable; an item already
    // carried is dropped by EndPress.
    ReleaseDraggedItem(slotIndex);
    slot.m_pressHeld = false;
    // Timed from release to release, unlike the mouse. With an interval of 400 ms, taps released
    // at 0 and 150 ms make a double tap; at 0 and 200 ms they are two single taps.
    if (slot.m_tapSet && now - slot.m_tapTime < QApplication::doubleClickInterval() / 2) {
        built.m_type = TScriptEvent::TouchDblTap;
        return;
    }
    slot.m_tapTime = now;
    slot.m_tapSet = true;
    TLOG1(QStringLiteral("C_TEventManager::TouchPointToTEvent() released on %1 at %2, %3")
              .arg(hit)
              .arg(pos.x())
              .arg(pos.y()));
    EndPress(built, pos, hit, slotIndex);
}

void C_TEventManager::ProcessGesture(const S_TGestureState& gesture)
{
    if (!gesture.m_hasHotSpot) return;
    const QPointF screen = gesture.m_hotSpot;
    // Converting NaN or infinity to an integer point has no defined result, so such a gesture is
    // dropped first.
    if (!std::isfinite(screen.x()) || !std::isfinite(screen.y())) return;
    QPoint pos = screen.toPoint();
    // Gesture hot spots are in global screen coordinates, while hit tests and events use the
    // widget's.
    if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) pos = widget->mapFromGlobal(pos);
    TEvent built = MakeItemEvent(pos, TInputSteps::HitTest(pos, TInputSteps::kSceneZLimit));
    switch (gesture.m_type) {
    case Qt::TapGesture:
        built.m_type = TScriptEvent::GestureTap;
        break;
    case Qt::TapAndHoldGesture:
        built.m_type = TScriptEvent::GestureTapAndHold;
        break;
    case Qt::PanGesture:
        built.m_type = TScriptEvent::GesturePan;
        built.m_values = {float(gesture.m_panDelta.x()), float(gesture.m_panDelta.y()), float(gesture.m_acceleration)};
        break;
    case Qt::PinchGesture:
        built.m_type = TScriptEvent::GesturePinch;
        built.m_values = {float(gesture.m_scaleFactor), float(gesture.m_rotationAngle)};
        break;
    case Qt::SwipeGesture:
        built.m_type = TScriptEvent::GestureSwipe;
        built.m_values = {float(gesture.m_swipeAngle)};
        built.m_value = gesture.m_horizontalDirection;
        built.m_value2 = gesture.m_verticalDirection;
        break;
    default:
        break;
    }
    // Goes to the item under the hot spot alone; registered items are not asked, unlike for mouse
    // and touch input.
    DeliverInput(built);
}

// ---- held presses

bool C_TEventManager::IsHeldStill(int slotIndex, C_TItem*& item) const
{
    const S_TInputSlot& slot = m_slots[slotIndex];
    item = nullptr;
    // Once a drag is waiting or under way, the held press has done its work and must not offer
    // another.
    if (!slot.m_pressHeld || slot.m_draggedItem || slot.m_pendingDragItem) return false;
    // "Still" means that the pointer remains over the pressed item; a small movement within it
    // does not end the hold.
    if (!slot.m_pressedItem || slot.m_pressedItem != slot.m_hoverItem) return false;
    item = TInputSteps::FindItem(slot.m_pressedItem);
    return item && item->GetFlag(C_TItem::FLAG_MOVE);
}

// The item must not be null; PostHeldPresses passes what IsHeldStill has just found. Position and
// point are those of the press, so a drag started from here grips the item where it was pressed.
TEvent C_TEventManager::HeldPressEvent(int code, int slotIndex, C_TItem* item) const
{
    const S_TInputSlot& slot = m_slots[slotIndex];
    TEvent event = MakeItemEvent(slot.m_pressScreenPos, item);
    event.m_type = code;
    event.m_x = slot.m_pressPoint.x();
    event.m_y = slot.m_pressPoint.y();
    event.m_itemId = item->GetID();
    return event;
}

void C_TEventManager::PostHeldPresses()
{
    const qint64 now = C_TClock::MonotonicMs();
    // Posted on every step while the press is held: a script stops them by starting the drag.
    for (int s = 0; s < kPointerSlotCount; ++s) {
        C_TItem* item = nullptr;
        // The two loops have separate limits. With a double click interval of 400 ms, a press held
        // for 450 ms posts OnDrag alone, and from 501 ms MouseLongTouch is posted as well.
        if (!IsHeldStill(s, item) || now - m_slots[s].m_pressTime <= QApplication::doubleClickInterval()) continue;
        TEvent drag = HeldPressEvent(TScriptEvent::OnDrag, s, item);
        drag.m_value = s + 1;
        PostEvent(drag);
    }
    for (int s = 0; s < kPointerSlotCount; ++s) {
        C_TItem* item = nullptr;
        if (!IsHeldStill(s, item) || now - m_slots[s].m_pressTime <= TInputSteps::kLongTouchMs) continue;
        PostEvent(HeldPressEvent(TScriptEvent::MouseLongTouch, s, item));
    }
}

// ---- drags

void C_TEventManager::StartDrag(quint32 itemId, const QPointF& grabPoint, int slotIndex)
{
    TASSERT_GUI_THREAD();
    if (slotIndex < 0 || slotIndex >= kPointerSlotCount) return;
    S_TInputSlot& slot = m_slots[slotIndex];
    // A slot waits for one item at a time. A repeated call for the same item keeps its request,
    // which matters because OnDrag is posted again on each step of a held press.
    if (slot.m_pendingDragItem && slot.m_pendingDragItem != itemId) ReleaseDraggedItem(slotIndex);
    // The release above ran BeforeRelease: look the item up only now.
    C_TItem* item = TInputSteps::FindItem(itemId);
    // With write access already there, nothing has to be awaited and the item is attached at once.
    if (item && item->CanWrite()) {
        EndDrag(itemId, grabPoint, slotIndex);
        return;
    }
    if (item && item->GetSceneObject() && item->GetSynchObject(true)) {
        // Recorded before Acquire, since ContinuePendingDrag recognises the answer by this id and
        // takes the grab point from the same slot.
        slot.m_pendingDragItem = itemId;
        slot.m_grabPoint = item->GetFlag(C_TItem::FLAG_3D_ISO) ? QPointF(0, 0) : grabPoint;
        // Through the script object, which keeps the tag for the OnAcquire that answers.
        if (C_OLKSynchObject* object = item->GetSynchObject(true)) object->Acquire(TInputSteps::kActionDrag);
        return;
    }
    // The item is gone or lacks what a drag needs, so a request still waiting in the slot is given
    // up.
    ReleaseDraggedItem(slotIndex);
}

// Despite its name, this begins the carrying: it hangs the item on the drag container and marks it
// as dragged. The drop comes later, in EndPress.
void C_TEventManager::EndDrag(quint32 itemId, const QPointF& point, int slotIndex)
{
    TASSERT_GUI_THREAD();
    if (slotIndex < 0 || slotIndex >= kPointerSlotCount) return;
    S_TInputSlot& slot = m_slots[slotIndex];
    C_TItem* item = TInputSteps::FindItem(itemId);
    if (item) item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 2, 0.0f, true);

    // A slot without a container of its own uses slot 0's, which is what most scripts set.
    quint32 containerId = slot.m_dragContainer ? slot.m_dragContainer : m_slots[0].m_dragContainer;
    C_TItem* container = TInputSteps::FindItem(containerId);
    C_TSceneObject* containerObject = container ? container->GetSceneObject() : nullptr;
    C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    if (object && containerObject) {
        // A hidden container or parent would hide the carried item too, so both are shown before
        // it is attached.
        if (C_TItem* parent = TInputSteps::FindItem(container->GetParentID())) parent->SetFlag(C_TItem::FLAG_HIDE, false);
        container->SetFlag(C_TItem::FLAG_HIDE, false);
        containerObject->SetVisible(true);
        object->SetParent(containerObject);
        // The point is turned by the item's own angle to get its place in the container: at 90
        // degrees, (10, 0) becomes (0, 10).
        const QPointF placed =
            QTransform().rotate(TInputSteps::NormalisedAngle(double(float(object->GetAngle())))).map(point);
        object->SetPos(placed.x(), placed.y());
        // From now on EndPress treats the pointer's release as a drop, and StartDragByMove offers
        // no further drag for this slot.
        slot.m_draggedItem = itemId;
    } else if (const quint32 pending = slot.m_pendingDragItem) {
        slot.m_pendingDragItem = 0;
        // Without a container there is nothing to hang the item on, so the access acquired for
        // this drag is given back.
        TInputSteps::ReleaseItem(pending);
    }
    slot.m_pendingDragItem = 0;
}

// Gives back an item still waiting for its drag, and does nothing if there is none. An item
// already carried sits in m_draggedItem and is not touched.
void C_TEventManager::ReleaseDraggedItem(int slotIndex)
{
    TASSERT_GUI_THREAD();
    if (slotIndex < 0 || slotIndex >= kPointerSlotCount) return;
    const quint32 pending = m_slots[slotIndex].m_pendingDragItem;
    if (!pending) return;
    // Cleared first: the release runs BeforeRelease, whose script may start another drag.
    m_slots[slotIndex].m_pendingDragItem = 0;
    TInputSteps::ReleaseItem(pending);
}

// Takes up the drag that StartDrag left waiting when OnAcquire answers. Each slot waiting for this
// item is served: with write access it is attached at the stored grab point, without it the
// request is withdrawn.
void C_TEventManager::ContinuePendingDrag(quint32 itemId)
{
    // OnAcquire is posted on the GUI thread only: the slots are read without a lock.
    TASSERT_GUI_THREAD();
    if (!itemId) return;
    for (int s = 0; s < kPointerSlotCount; ++s) {
        if (m_slots[s].m_pendingDragItem != itemId) continue;
        C_TItem* item = TInputSteps::FindItem(itemId);
        if (!item) return;
        if (item->CanWrite())
            EndDrag(itemId, m_slots[s].m_grabPoint, s);
        else
            ReleaseDraggedItem(s);
    }
}

void C_TEventManager::SetDragContainer(int slotIndex, quint32 itemId)
{
    TASSERT_GUI_THREAD();
    if (slotIndex < 0 || slotIndex >= kPointerSlotCount) return;
    // An id that names no item is stored as 0, which for a finger's slot means using slot 0's
    // container.
    m_slots[slotIndex].m_dragContainer = TInputSteps::FindItem(itemId) ? itemId : 0;
}

quint32 C_TEventManager::GetDragContainer(int slotIndex) const
{
    // An index out of range gives 0. The stored id is not checked again, so its item may have been
    // deleted since it was set.
    return slotIndex >= 0 && slotIndex < kPointerSlotCount ? m_slots[slotIndex].m_dragContainer : 0;
}

void C_TEventManager::ClearDragContainers()
{
    TASSERT_GUI_THREAD();
    for (S_TInputSlot& slot : m_slots) slot.m_dragContainer = 0;
}

void C_TEventManager::ResetInput()
{
    TASSERT_GUI_THREAD();
    {
        C_TMutexLocker lock(&m_inputMutex);
        // Frees the queued events; the lock is let go before the slots are touched, as those
        // belong to the GUI thread.
        m_inputEvents.clear();
    }
    // Tells a ManageSystemEvents further up the call stack to stop, as the events it has already
    // taken are out of reach of the clear above.
    ++m_inputResets;
    // Presses, hovers, tap times, drag ids and containers all go back to their defaults. The ids
    // are just forgotten: no item is released and no MouseLeave is sent.
    for (S_TInputSlot& slot : m_slots) slot = S_TInputSlot();
    const C_TInput* input = C_TInput::GetInstance();
    // The wider radius is taken up here and not when the first touch arrives, so it applies from
    // the next reset on.
    if (input && input->IsTouchSeen()) m_clickRadius = TInputSteps::kTouchClickRadius;
}
