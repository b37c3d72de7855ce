/*
 * Collects script events from several threads and delivers them on the GUI thread, one batch per
 * step. PostEvent appends to m_events; Update swaps that queue out and passes each record to
 * DispatchEvent, which picks a route by the ids the event carries. Held presses are handled before
 * the batch and queued input after it. m_mutex guards the read-outs and step count, m_eventMutex
 * the queue; the two are never held together here, and both are released before a handler or route
 * runs.
 */
#include "c_teventmanager.h"

#include "c_tcalltrace.h"
#include "i_tpackagemanager.h"
#include "i_tshortcut.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>
#include <QThread>

#include "c_olkeventreceiver.h"

namespace {
// Built once on the first call, which C++ makes thread-safe for a local static, and only read
// afterwards. Were a code listed twice, the later name would win.
const QHash<int, QString>& EventNames()
{
    static const QHash<int, QString> s_names = [] {
        QHash<int, QString> names;
        for (const TScriptEvent::S_TType& type : TScriptEvent::kTypes)
            names.insert(type.m_type, QString::fromLatin1(type.m_name));
        return names;
    }();
    return s_names;
}

// Without a package manager this answers false, so PostEvent queues nothing.
bool PackageRunning()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    return packages && packages->IsPackageRunning();
}
}  // namespace

C_TEventManager::~C_TEventManager()
{
    TTRACE(QStringLiteral("C_TEventManager::~C_TEventManager"));
}

// An unknown code gives an empty string, which the global route takes as nothing to deliver.
QString C_TEventManager::GetEventName(int code)
{
    return EventNames().value(code);
}

void C_TEventManager::Note(QList<TEvent>& list, const TEvent& event)
{
    // Dropping before appending keeps the size within the limit: at 50000 records the oldest goes
    // and the new one makes 50000 again.
    if (list.size() >= kJournalSize) list.removeFirst();
    list.append(event);
}

void C_TEventManager::PostEvent(const TEvent& event)
{
    TTRACE(QStringLiteral("C_TEventManager::PostEvent(%1,%2)").arg(event.m_type).arg(event.m_value));
    {
        C_TMutexLocker lock(&m_mutex);
        if (C_TCallTrace::Get()) Note(m_posted, event);
    }
    // Tested before the lock: the package manager's flag is atomic.
    if (!PackageRunning()) return;
    {
        C_TMutexLocker lock(&m_eventMutex);
        m_events.append(event);
    }
    if (event.m_type == TScriptEvent::OnAcquire && event.m_itemId != 0) {
        // The continuation reads the pointer slots unlocked: only the GUI thread posts OnAcquire.
        Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
        ContinuePendingDrag(event.m_itemId);
    }
}

bool C_TEventManager::DispatchEvent(const TEvent& event)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TEventManager::DispatchEvent(%1,%2)").arg(event.m_type).arg(event.m_value));
    {
        C_TMutexLocker lock(&m_mutex);
        if (C_TCallTrace::Get()) Note(m_dispatched, event);
    }
    if (m_dispatchHandler) {
        // A copy: the handler may replace itself.
        const std::function<bool(const TEvent&)> handler = m_dispatchHandler;
        return handler(event);
    }
    // The item id wins: an event with item 7 and file 3 takes the item route only.
    if (event.m_itemId != 0) return DispatchItemEvent(event);
    if (event.m_fileId != 0) return DispatchFileEvent(event);
    return DispatchGlobalEvent(event);
}

void C_TEventManager::Update()
{
    TASSERT_GUI_THREAD();
    {
        C_TMutexLocker lock(&m_mutex);
        // Counted before any delivery, so a handler running in the first step already reads 1.
        ++m_updateCount;
    }
    // Runs ahead of the swap, so whatever it posts joins this step's batch.
    PostHeldPresses();
    // One swap, so that posting threads never wait for script code; what the deliveries post
    // waits for the next step.
    QList<TEvent> batch;
    {
        C_TMutexLocker lock(&m_eventMutex);
        batch.swap(m_events);
    }
    for (const TEvent& event : qAsConst(batch)) DispatchEvent(event);
    ManageSystemEvents();
}

int C_TEventManager::GetUpdateCount() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_updateCount;
}

void C_TEventManager::Reset()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TEventManager::Reset"));
    m_registered.clear();
    {
        C_TMutexLocker lock(&m_eventMutex);
        m_events.clear();
    }
    // Each receiver leaves the list as it is destroyed: walk a copy.
    const QList<C_OLKEventReceiver*> receivers = m_receivers;
    for (C_OLKEventReceiver* receiver : receivers) delete receiver;
    m_receivers.clear();
    // A shortcut's destructor takes it out of the list: take each out before deleting it.
    while (!m_shortcuts.isEmpty()) delete m_shortcuts.takeFirst();
    // Queued input, the slots, the containers and the click radius.
    ResetInput();
}

void C_TEventManager::AddReceiver(C_OLKEventReceiver* receiver)
{
    TASSERT_GUI_THREAD();
    // There is no duplicate check as in AddShortcut: a receiver listed twice would get each global
    // event twice and be deleted twice by Reset.
    if (receiver) m_receivers.append(receiver);
}

void C_TEventManager::RemoveReceiver(C_OLKEventReceiver* receiver)
{
    TASSERT_GUI_THREAD();
    m_receivers.removeAll(receiver);
}

void C_TEventManager::AddShortcut(I_TShortcut* shortcut)
{
    TASSERT_GUI_THREAD();
    if (shortcut && !m_shortcuts.contains(shortcut)) m_shortcuts.append(shortcut);
}

void C_TEventManager::RemoveShortcut(I_TShortcut* shortcut)
{
    TASSERT_GUI_THREAD();
    m_shortcuts.removeAll(shortcut);
}

void C_TEventManager::RegisterItemEvent(int code, quint32 itemId)
{
    TASSERT_GUI_THREAD();
    const QPair<int, quint32> pair(code, itemId);
    // Id 0 means no item and is ignored. One item may hold several codes, each as its own pair.
    if (itemId != 0 && !m_registered.contains(pair)) m_registered.append(pair);
}

void C_TEventManager::UnregisterItemEvent(int code, quint32 itemId)
{
    TASSERT_GUI_THREAD();
    m_registered.removeAll(QPair<int, quint32>(code, itemId));
}

QList<TEvent> C_TEventManager::GetPosted() const
{
    // The lock covers the copying of the list, so the caller can walk the result while other
    // threads post.
    C_TMutexLocker lock(&m_mutex);
    return m_posted;
}

QList<TEvent> C_TEventManager::GetDispatched() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_dispatched;
}
