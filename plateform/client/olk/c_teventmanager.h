#pragma once
#include "c_tmutexlocker.h"
#include "s_tgesturestate.h"
#include "tevent.h"

#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QTouchEvent>

#include <functional>
#include <memory>
#include <vector>

class C_TItem;
class QEvent;
class QMouseEvent;

class C_OLKEventReceiver;
class C_OLKSynchObject;
class C_TItem;
class I_TShortcut;

// The one place where everything that should reach the running scripts as an event is
// collected and delivered: posted records queue until the next update step, then go to the
// item's script object by its script class, to the shared file's script object, or to every
// event receiver. GUI thread only, except PostEvent and PushMouseEvent, which any thread may
// call.
//
// The read-outs and the journal entries "C_TEventManager::PostEvent(<code>,<m_value>)" and
// "C_TEventManager::DispatchEvent(<code>,<m_value>)" note every call, a post dropped for
// want of a running package included; the read-outs keep the newest kJournalSize records.
// Both are kept only while a call-trace hook is installed (C_TCallTrace): the program, which
// runs without one, copies no event for them.
class C_TEventManager
{
public:
    Q_DISABLE_COPY(C_TEventManager)
    C_TEventManager() = default;
    // Frees the queue and the lists; receivers and shortcuts are left to Reset and to their
    // own destruction.
    ~C_TEventManager();

    // Queues a copy for the next step, only while a package runs. Any thread.
    void PostEvent(const TEvent& event);
    // Delivers one event now: true only when a script method was called and answered true.
    // No lock is held while script code runs, so a script may post, dispatch, or create and
    // delete items and receivers.
    bool DispatchEvent(const TEvent& event);
    // Delivers what was posted before it started, in posting order, then the queued input.
    void Update();
    int GetUpdateCount() const;
    // Forgets every queued event and input, the receivers, the shortcuts and the item
    // registrations, and clears the pointer slots.
    void Reset();

    // The script method name of a code; empty for a code without one.
    static QString GetEventName(int code);

    // The receivers in creation order; a receiver adds itself when made and leaves when
    // destroyed. Reset deletes them.
    void AddReceiver(C_OLKEventReceiver* receiver);
    void RemoveReceiver(C_OLKEventReceiver* receiver);
    // Each added once; owned: Reset deletes those still listed. A shortcut's destructor
    // takes it out, so the list never keeps a deleted one.
    void AddShortcut(I_TShortcut* shortcut);
    void RemoveShortcut(I_TShortcut* shortcut);
    // Items that asked for copies of the pointer events of a code over other items, kept by
    // id so that a deleted item leaves nothing behind.
    void RegisterItemEvent(int code, quint32 itemId);
    void UnregisterItemEvent(int code, quint32 itemId);
    // The ids of live items registered for the code, in registration order; the pairs of
    // items that are gone are dropped. A copy: handlers may register while it is walked.
    QList<quint32> RegisteredItemsFor(int code);

    // The item event pair of one script class T (one of the eight hybrids): input codes 1 to
    // 28, then object codes 29 to 37.
    template <class T>
    static bool DispatchInputEvent(const TEvent& event, T* object);
    template <class T>
    static bool DispatchObjectEvent(const TEvent& event, T* object);

    // Empty unless a call-trace hook was installed while the events passed.
    QList<TEvent> GetPosted() const;
    QList<TEvent> GetDispatched() const;
    static constexpr int kJournalSize = 50000;

private:
    // Tests answer dispatched events in place of the script routes and read the receiver lists.
    friend class C_TEventManagerProbe;

    // The three routes.
    bool DispatchItemEvent(const TEvent& event);
    bool DispatchFileEvent(const TEvent& event);
    bool DispatchGlobalEvent(const TEvent& event);
    // Appends to a read-out, dropping the oldest past kJournalSize.
    void Note(QList<TEvent>& list, const TEvent& event) TREQUIRES(m_mutex);

    std::function<bool(const TEvent&)> m_dispatchHandler;  // GUI thread only
    mutable C_TMutex m_mutex;  // guards the read-outs and the step count
    QList<TEvent> m_posted TGUARDED_BY(m_mutex);
    QList<TEvent> m_dispatched TGUARDED_BY(m_mutex);
    int m_updateCount TGUARDED_BY(m_mutex) = 0;

    C_TMutex m_eventMutex;
    QList<TEvent> m_events TGUARDED_BY(m_eventMutex);  // posted, in posting order

    // GUI thread only.
    QList<C_OLKEventReceiver*> m_receivers;        // not owned between Resets
    QList<I_TShortcut*> m_shortcuts;               // owned
    QList<QPair<int, quint32>> m_registered;       // (code, item id)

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

private:
    // Tests read the pointer slots and the input queue, which no operation returns.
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

    C_TMutex m_inputMutex;
    std::vector<std::unique_ptr<QEvent>> m_inputEvents TGUARDED_BY(m_inputMutex);
    S_TInputSlot m_slots[kPointerSlotCount];              // GUI thread only
    int m_clickRadius = 12;                                // GUI thread only
    int m_inputResets = 0;                                 // GUI thread only
};
