#pragma once
#include "c_teventmanager.h"

#include <QList>

#include <functional>
#include <utility>

// What tests reach of the event manager: an answer for dispatched events in place of the
// routes (the handler may act, delete or create items, as a script handler would), and the
// receiver and shortcut lists.
class C_TEventManagerProbe
{
public:
    static void SetDispatchHandler(C_TEventManager& events, std::function<bool(const TEvent&)> handler)
    {
        events.m_dispatchHandler = std::move(handler);
    }
    static QList<C_OLKEventReceiver*> Receivers(const C_TEventManager& events) { return events.m_receivers; }
    static QList<I_TShortcut*> Shortcuts(const C_TEventManager& events) { return events.m_shortcuts; }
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
