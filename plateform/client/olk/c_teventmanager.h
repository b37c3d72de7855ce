#pragma once
#include "tevent.h"

#include <QList>
#include <QMutex>

#include <functional>

class C_OLKEventReceiver;
class C_OLKShortcut;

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

    // The nine drag containers the scripts name (index 0 to 8), kept as item ids so that a
    // deleted item leaves no dangling pointer; 0 for none. Other indexes are ignored.
    static constexpr int kDragContainerCount = 9;
    void SetDragContainer(int index, quint32 itemId);
    quint32 GetDragContainer(int index) const;
    void ClearDragContainers();

    // Until scripts take the events, the home-screen stand-in watches the posted and the
    // dispatched ones; it is called after the event is recorded, without the queue's lock.
    // Null removes it.
    void SetObserver(std::function<void(const TEvent&)> observer);

    QList<TEvent> GetPosted() const;
    QList<TEvent> GetDispatched() const;

    // receivers (pending until merged)
    void AddReceiver(C_OLKEventReceiver* receiver);
    void RemoveReceiver(C_OLKEventReceiver* receiver);
    QList<C_OLKEventReceiver*> m_receivers;  // GUI thread only
    void AddShortcut(C_OLKShortcut* shortcut);
    void RemoveShortcut(C_OLKShortcut* shortcut);
    QList<C_OLKShortcut*> m_shortcuts;  // GUI thread only

private:
    friend class C_TEventManagerProbe;

    std::function<bool(const TEvent&)> m_dispatchHandler;  // GUI thread only
    std::function<void(const TEvent&)> m_observer;         // guarded by m_mutex
    mutable QMutex m_mutex;  // guards the members below
    QList<TEvent> m_posted;
    QList<TEvent> m_dispatched;
    int m_updateCount = 0;
    quint32 m_dragContainers[kDragContainerCount] = {};  // GUI thread only
};
