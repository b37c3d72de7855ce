#pragma once
#include "s_tgesturestate.h"
#include "tevent.h"

#include <QList>
#include <QMutex>
#include <QPoint>
#include <QPointF>
#include <QTouchEvent>

#include <functional>
#include <memory>
#include <vector>

class C_TItem;
class QEvent;
class QMouseEvent;

// The script event queue. The body is a stand-in until the script bridge is built: it keeps
// every posted and dispatched event and records them as "C_TEventManager::PostEvent(<type>,
// <value>)" and "C_TEventManager::DispatchEvent(<type>,<value>)". A dispatched event answers
// what the dispatch handler answers; without one, false (no script handled it). Any thread
// may post.
class C_TEventManager
{
public:
    Q_DISABLE_COPY(C_TEventManager)
    C_TEventManager() = default;
    ~C_TEventManager();

    void PostEvent(const TEvent& event);
    // Delivered at once; true when a handler answered true. The handler runs without the
    // queue's lock, so it may post, dispatch, or create and delete items.
    bool DispatchEvent(const TEvent& event);
    // Counted, not traced: it runs in every step while scripts run.
    void Update();
    int GetUpdateCount() const;
    void Reset();

    // Until scripts take the events, the home-screen stand-in watches the posted and the
    // dispatched ones; it is called after the event is recorded, without the queue's lock.
    // Null removes it.
    void SetObserver(std::function<void(const TEvent&)> observer);

    QList<TEvent> GetPosted() const;
    QList<TEvent> GetDispatched() const;

private:
    friend class C_TEventManagerProbe;

    std::function<bool(const TEvent&)> m_dispatchHandler;  // GUI thread only
    std::function<void(const TEvent&)> m_observer;         // guarded by m_mutex
    mutable QMutex m_mutex;  // guards the members below
    QList<TEvent> m_posted;
    QList<TEvent> m_dispatched;
    int m_updateCount = 0;

    // ---- pointer input and drags
public:
    // Pointer slots: 0 the mouse, 1 to 8 touch points; scripts number them from 1.
    static constexpr int kPointerSlotCount = 9;
    static constexpr int kDragContainerCount = kPointerSlotCount;

    // Takes ownership of a copied Qt input event: QMouseEvent, QTouchEvent or a
    // C_TGestureSnapshot. Any thread.
    void PushMouseEvent(QEvent* event);
    // Converts the queued input into script events and delivers them; the last step of Update.
    void ManageSystemEvents();
    // The first two steps of Update: OnDrag and MouseLongTouch for presses held still.
    void PostHeldPresses();
    // A script's drag of an item by the pointer of that slot, from the grab point (the press
    // point in the item's frame). Slots outside 0 to 8 do nothing.
    void StartDrag(quint32 itemId, const QPointF& grabPoint, int slot);
    // Hands the item to the slot's drag container (else slot 0's); without one, the pending
    // item is released.
    void EndDrag(quint32 itemId, const QPointF& point, int slot);
    // Releases the item a drag of that slot waits for, if any.
    void ReleaseDraggedItem(int slot);
    // The container of the items carried by that slot; an id that names no item clears it.
    void SetDragContainer(int slot, quint32 itemId);
    quint32 GetDragContainer(int slot) const;
    void ClearDragContainers();
    // OnAcquire was posted for the item: a drag waiting for it carries it, or gives it back
    // when this client may still not write it. GUI thread only.
    void ContinuePendingDrag(quint32 itemId);
    // Part of Reset: queued input dropped, slots and containers cleared, and the click radius
    // widened once touch input has been seen.
    void ResetInput();

    // Registration of items for the copies of pointer events, by item id.
    // temporary until merged: the event queue's side declares and defines these three.
    void RegisterItemEvent(int code, quint32 itemId);
    void UnregisterItemEvent(int code, quint32 itemId);
    QList<quint32> RegisteredItemsFor(int code);

private:
    friend class C_TEventManagerInputProbe;

    // One pointer's state. Items are kept by id: any script call may delete them.
    struct S_TInputSlot
    {
        quint32 m_hoverItem = 0;
        quint32 m_pressedItem = 0;  // mouse: left button only; 0 once a drag started
        QPointF m_pressPoint;       // in the pressed item's frame
        QPoint m_pressScreenPos;    // widget pixels
        bool m_pressHeld = false;   // m_pressTime is set
        qint64 m_pressTime = 0;
        bool m_tapSet = false;      // m_tapTime is set
        qint64 m_tapTime = 0;       // mouse: Qt's double click; touch: the last release
        quint32 m_pendingDragItem = 0;
        quint32 m_draggedItem = 0;
        QPointF m_grabPoint;
        quint32 m_dragContainer = 0;
    };
    // DispatchEvent, unless the event names an item that is gone.
    bool DeliverInput(const TEvent& event);
    void ProcessMouseEvent(const QMouseEvent* event);
    void ProcessTouchEvent(const QTouchEvent* event);
    void ProcessGesture(const S_TGestureState& gesture);
    TEvent MakeItemEvent(const QPoint& pos, C_TItem* item) const;
    void MouseEventToTEvent(const QMouseEvent* event, TEvent& built, quint32 hit);
    void TouchPointToTEvent(const QTouchEvent::TouchPoint& point, int slot, TEvent& built, quint32 hit);
    void ChangeHover(const QPoint& pos, quint32 newItem, int slot);
    // Release steps 4 and 5 of the mouse, shared by touch.
    void EndPress(TEvent& built, const QPoint& pos, quint32 hit, int slot);
    // The movement that starts a drag of the pressed item; true when the event became OnDrag.
    bool StartDragByMove(TEvent& built, const QPoint& pos, int slot);
    // OnDrag or MouseLongTouch for a held press.
    TEvent HeldPressEvent(int code, int slot, C_TItem* item) const;
    bool IsHeldStill(int slot, C_TItem*& item) const;
    // The item's script object asks for the item with the drag's acquire tag.
    // temporary until merged: defined beside, until the script object's Acquire(tag) lands.
    void AskDragAcquire(C_TItem* item);

    QMutex m_inputMutex;
    std::vector<std::unique_ptr<QEvent>> m_inputEvents;  // guarded by m_inputMutex
    S_TInputSlot m_slots[kPointerSlotCount];              // GUI thread only
    int m_clickRadius = 12;                                // GUI thread only
    int m_inputResets = 0;                                 // GUI thread only
};
