#pragma once
#include "c_teventmanager.h"

#include <functional>
#include <utility>

// What tests reach of the event manager's stand-in: the answer of dispatched events. The
// handler may act (delete or create items) as a script handler would.
class C_TEventManagerProbe
{
public:
    static void SetDispatchHandler(C_TEventManager& events, std::function<bool(const TEvent&)> handler)
    {
        events.m_dispatchHandler = std::move(handler);
    }
};

// Gives the event manager a dispatch handler for one scope.
class C_TScopedDispatchHandler
{
public:
    C_TScopedDispatchHandler(C_TEventManager* events, std::function<bool(const TEvent&)> handler) : m_events(events)
    {
        if (m_events) C_TEventManagerProbe::SetDispatchHandler(*m_events, std::move(handler));
    }
    ~C_TScopedDispatchHandler()
    {
        if (m_events) C_TEventManagerProbe::SetDispatchHandler(*m_events, nullptr);
    }
    C_TScopedDispatchHandler(const C_TScopedDispatchHandler&) = delete;
    C_TScopedDispatchHandler& operator=(const C_TScopedDispatchHandler&) = delete;

private:
    C_TEventManager* m_events;
};
