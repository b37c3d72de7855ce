// The event queue's dispatch answer: what the handler answers, false without one, and a
// handler that dispatches again or replaces itself does not deadlock or lose the event. The
// read-outs are kept only while a call-trace hook is installed, as every test program has one.
#include "c_tcalltrace.h"
#include "c_teventmanager.h"
#include "c_teventmanagerprobe.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

namespace {
TEvent EventOf(int type, quint32 item)
{
    TEvent event(type);
    event.m_itemId = item;
    return event;
}
}  // namespace

TEST(EventManagerDispatch, AnswersTheHandlersAnswerAndKeepsEveryEvent)
{
    C_TEventManager events;
    EXPECT_FALSE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 5)));
    {
        C_TScopedDispatchHandler handler(&events, [](const TEvent& e) { return e.m_itemId == 6; });
        EXPECT_FALSE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 5)));
        EXPECT_TRUE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 6)));
    }
    EXPECT_FALSE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 6)));
    ASSERT_EQ(events.GetDispatched().size(), 4);
    EXPECT_EQ(events.GetDispatched()[2].m_itemId, 6u);
}

TEST(EventManagerDispatch, AHandlerMayDispatchPostAndReplaceItself)
{
    C_TEventManager events;
    int calls = 0;
    C_TScopedDispatchHandler handler(&events, [&](const TEvent& e) {
        ++calls;
        if (e.m_itemId == 1) {
            events.PostEvent(EventOf(TScriptEvent::OnUpdate, 2));
            events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 2));
            C_TEventManagerProbe::SetDispatchHandler(events, [](const TEvent&) { return true; });
        }
        return false;
    });
    EXPECT_FALSE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 1)));
    EXPECT_TRUE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 3)));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(events.GetDispatched().size(), 3);
    EXPECT_EQ(events.GetPosted().size(), 1);
}

// The program runs without a hook: it copies nothing for the read-outs.
TEST(EventManagerDispatch, TheReadOutsAreKeptOnlyUnderATraceHook)
{
    C_TEventManager events;
    struct S_TNoHook
    {
        I_TCallTrace* const hook = C_TCallTrace::Get();
        S_TNoHook() { C_TCallTrace::Set(nullptr); }
        ~S_TNoHook() { C_TCallTrace::Set(hook); }
    };
    ASSERT_NE(C_TCallTrace::Get(), nullptr) << "the support main installs one";
    {
        S_TNoHook none;
        events.PostEvent(EventOf(TScriptEvent::OnUpdate, 5));
        EXPECT_FALSE(events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 5)));
    }
    EXPECT_TRUE(events.GetPosted().isEmpty());
    EXPECT_TRUE(events.GetDispatched().isEmpty());
    events.PostEvent(EventOf(TScriptEvent::OnUpdate, 6));
    events.DispatchEvent(EventOf(TScriptEvent::OnDelete, 6));
    ASSERT_EQ(events.GetPosted().size(), 1);
    EXPECT_EQ(events.GetPosted()[0].m_itemId, 6u);
    ASSERT_EQ(events.GetDispatched().size(), 1);
    EXPECT_EQ(events.GetDispatched()[0].m_itemId, 6u);
}
