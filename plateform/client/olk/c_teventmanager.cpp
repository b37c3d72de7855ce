#include "c_teventmanager.h"

#include "c_tcalltrace.h"

#include <QMutexLocker>

C_TEventManager::~C_TEventManager()
{
    TSTANDIN(QStringLiteral("C_TEventManager::~C_TEventManager"));
}

void C_TEventManager::PostEvent(const TEvent& event)
{
    TSTANDIN(QStringLiteral("C_TEventManager::PostEvent(%1,%2)").arg(event.m_type).arg(event.m_value));
    std::function<void(const TEvent&)> observer;
    {
        QMutexLocker lock(&m_mutex);
        m_posted.append(event);
        observer = m_observer;
    }
    if (observer) observer(event);
}

void C_TEventManager::SetObserver(std::function<void(const TEvent&)> observer)
{
    QMutexLocker lock(&m_mutex);
    m_observer = std::move(observer);
}

bool C_TEventManager::DispatchEvent(const TEvent& event)
{
    TSTANDIN(QStringLiteral("C_TEventManager::DispatchEvent(%1,%2)").arg(event.m_type).arg(event.m_value));
    std::function<void(const TEvent&)> observer;
    {
        QMutexLocker lock(&m_mutex);
        m_dispatched.append(event);
        observer = m_observer;
    }
    if (observer) observer(event);
    // A copy: the handler may replace itself.
    const std::function<bool(const TEvent&)> handler = m_dispatchHandler;
    return handler ? handler(event) : false;
}

void C_TEventManager::Update()
{
    QMutexLocker lock(&m_mutex);
    ++m_updateCount;
}

int C_TEventManager::GetUpdateCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_updateCount;
}

void C_TEventManager::Reset()
{
    TSTANDIN(QStringLiteral("C_TEventManager::Reset"));
}

QList<TEvent> C_TEventManager::GetPosted() const
{
    QMutexLocker lock(&m_mutex);
    return m_posted;
}

QList<TEvent> C_TEventManager::GetDispatched() const
{
    QMutexLocker lock(&m_mutex);
    return m_dispatched;
}
