#pragma once
#include "tevent.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointF>

#include <functional>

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

    // Until scripts take the events, the home-screen stand-in watches the posted and the
    // dispatched ones; it is called after the event is recorded, without the queue's lock.
    // Null removes it.
    void SetObserver(std::function<void(const TEvent&)> observer);

    QList<TEvent> GetPosted() const;
    QList<TEvent> GetDispatched() const;
    static constexpr int kJournalSize = 50000;

    // ---- pointer input and drags
    // The nine drag containers the scripts name (index 0 to 8), kept as item ids so that a
    // deleted item leaves no dangling pointer; 0 for none. Other indexes are ignored.
    static constexpr int kDragContainerCount = 9;
    void SetDragContainer(int index, quint32 itemId);
    quint32 GetDragContainer(int index) const;
    void ClearDragContainers();
    void ManageSystemEvents();
    void ContinuePendingDrag(quint32 itemId);
    void ResetInput();
    void StartDrag(C_TItem* item, double x, double y, int slot);
    void PostHeldPressEvents();

private:
    friend class C_TEventManagerProbe;

    // The three routes.
    bool DispatchItemEvent(const TEvent& event);
    bool DispatchFileEvent(const TEvent& event);
    bool DispatchGlobalEvent(const TEvent& event);
    // Appends to a read-out, dropping the oldest past kJournalSize; under m_mutex.
    static void Note(QList<TEvent>& list, const TEvent& event);

    std::function<bool(const TEvent&)> m_dispatchHandler;  // GUI thread only
    std::function<void(const TEvent&)> m_observer;         // guarded by m_mutex
    mutable QMutex m_mutex;  // guards the read-outs, the observer and the step count
    QList<TEvent> m_posted;
    QList<TEvent> m_dispatched;
    int m_updateCount = 0;

    QMutex m_eventMutex;      // guards m_events only
    QList<TEvent> m_events;   // posted, in posting order

    // GUI thread only.
    QList<C_OLKEventReceiver*> m_receivers;        // not owned between Resets
    QList<I_TShortcut*> m_shortcuts;               // owned
    QList<QPair<int, quint32>> m_registered;       // (code, item id)

    // ---- pointer input and drags
    quint32 m_dragContainers[kDragContainerCount] = {};
};
