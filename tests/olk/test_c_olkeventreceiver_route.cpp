// Global events through the event manager's route to the receivers: creation order, only the
// receivers whose class defines the method, the wheel's first receiver, a raising receiver
// followed by the next, and a receiver made during the walk.
#include "c_olkeventreceiver.h"
#include "c_teventmanager.h"
#include "c_teventmanagerprobe.h"
#include "c_tluabridgetest.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

namespace OlkEventReceiverRouteTest {

using E = TScriptEvent::Type;

class C_TReceiverRouteTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();
        ASSERT_TRUE(InitWith(ReadFixture("receivers_notes.lua")));
        TakeBridgeLog();
        BridgeTest::Notes().clear();
    }
    void TearDown() override
    {
        // The list is held by value, so the loop does not depend on the manager's own list while
        // receivers are being deleted.
        const QList<C_OLKEventReceiver*> receivers = C_TEventManagerProbe::Receivers(*Events());
        for (C_OLKEventReceiver* receiver : receivers) delete receiver;
        C_TLuaBridgeTest::TearDown();
    }
    C_TEventManager* Events() const { return m_main->GetEventManager(); }
    static QStringList TakeNotes()
    {
        // Copied before the clear, because Notes() gives access to the shared list itself. A
        // second call straight after returns an empty list.
        QStringList notes = BridgeTest::Notes();
        BridgeTest::Notes().clear();
        return notes;
    }
};

TEST_F(C_TReceiverRouteTest, OnlyTheDefinedMethodIsCalledInCreationOrder)
{
    ASSERT_EQ(Run("Labelled(NotingClass('Keys', {'KeyPress'}, true), 'k:')\n"
                  "local U = NotingClass('Users', {'UserEnter'}, true)\n"
                  "Labelled(U, 'a:'); Labelled(U, 'b:')"),
              QString());
    // Walks the whole range of codes, so an event that reached a receiver without the matching
    // method would add a note to the three expected below.
    for (int code = E::UserEnter; code <= E::DllMessage; ++code) {
        TEvent event(code);
        // The user id is noted in hexadecimal: 255 comes back as "ff".
        event.m_userId = code == E::UserEnter ? 255 : 0;
        event.m_value = code == E::UserEnter ? 3 : 65;
        event.m_text = code == E::KeyPress ? QStringLiteral("a") : QString();
        event.m_values = {1.0f};
        // Global events other than the wheel answer false after the walk.
        if (code != E::MouseWheel) { EXPECT_FALSE(Events()->DispatchEvent(event)) << code; }
    }
    // The order follows the dispatches first and creation second: "k:" was created first but is
    // noted last, since UserEnter is sent before KeyPress.
    EXPECT_EQ(TakeNotes(), (QStringList{QStringLiteral("a:UserEnter(ff,3)"), QStringLiteral("b:UserEnter(ff,3)"),
                                        QStringLiteral("k:KeyPress(65,a,false)")}));
    EXPECT_EQ(TakeBridgeLog(), QStringList());
}

TEST_F(C_TReceiverRouteTest, TheWheelGoesToTheFirstDefiningReceiverOnly)
{
    // "n:" is created first but has no MouseWheel, so the walk must pass it and stop at "a:".
    ASSERT_EQ(Run("Labelled(NotingClass('None', {'HideAll'}, true), 'n:')\n"
                  "local W = NotingClass('Wheel', {'MouseWheel'}, false)\n"
                  "Labelled(W, 'a:'); Labelled(W, 'b:')"),
              QString());
    TEvent wheel(E::MouseWheel);
    wheel.m_values = {0.5f};
    wheel.m_x = 1;
    wheel.m_y = 2;
    EXPECT_FALSE(Events()->DispatchEvent(wheel));
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("a:MouseWheel(0.5,1,2)")});
    // Without a value the wheel event reaches no receiver, and the answer turns from false to
    // true.
    wheel.m_values.clear();
    EXPECT_TRUE(Events()->DispatchEvent(wheel));
    EXPECT_EQ(TakeNotes(), QStringList());
}

TEST_F(C_TReceiverRouteTest, ARaisingReceiverIsLoggedAndTheNextIsStillCalled)
{
    // The raising receiver is created first, so the note from "after:" proves that the walk went
    // on past the error.
    ASSERT_EQ(Run("local R = OLK.EventReceiver.Raising\n"
                  "function R:SystemMessage() error('broken receiver') end\n"
                  "R()\n"
                  "Labelled(NotingClass('After', {'SystemMessage'}, true), 'after:')"),
              QString());
    TEvent message(E::SystemMessage);
    message.m_text = QStringLiteral("hello");
    EXPECT_FALSE(Events()->DispatchEvent(message));
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("after:SystemMessage(hello)")});
    EXPECT_EQ(CountContaining(TakeBridgeLog(), QStringLiteral("broken receiver")), 1);
}

TEST_F(C_TReceiverRouteTest, AReceiverMadeDuringTheWalkGetsTheSameEvent)
{
    // Maker leaves no note itself, and the global "made" keeps it from creating a second receiver.
    // The expected note can only come from the receiver added during the walk; a walk over a copy
    // taken at the start would miss it.
    ASSERT_EQ(Run("local R = OLK.EventReceiver.Maker\n"
                  "function R:SystemMessage(text)\n"
                  "  if not made then made = Labelled(NotingClass('Made', {'SystemMessage'}, true), 'made:') end\n"
                  "end\n"
                  "R()"),
              QString());
    TEvent message(E::SystemMessage);
    message.m_text = QStringLiteral("hi");
    Events()->DispatchEvent(message);
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("made:SystemMessage(hi)")});
}

// Reset deletes every receiver: global events reach no script until one is made again, and a
// receiver a script kept raises on its next use.
TEST_F(C_TReceiverRouteTest, ResetDeletesTheReceivers)
{
    ASSERT_EQ(Run("kept = Labelled(NotingClass('Kept', {'SystemMessage'}, true), 'kept:')"), QString());
    Events()->Reset();
    EXPECT_TRUE(C_TEventManagerProbe::Receivers(*Events()).isEmpty());
    TEvent message(E::SystemMessage);
    message.m_text = QStringLiteral("after");
    EXPECT_FALSE(Events()->DispatchEvent(message));
    EXPECT_EQ(TakeNotes(), QStringList());
    // The script's variable outlives the deleted receiver. Run returns the error text, which is
    // empty when a script succeeds.
    EXPECT_TRUE(Run("return kept.x").contains(QStringLiteral("Invalid instance at #1")));
    ASSERT_EQ(Run("again = Labelled(NotingClass('Again', {'SystemMessage'}, true), 'again:')"), QString());
    // The same event object is sent a second time, now with a receiver to hear it.
    Events()->DispatchEvent(message);
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("again:SystemMessage(after)")});
}

}  // namespace OlkEventReceiverRouteTest
