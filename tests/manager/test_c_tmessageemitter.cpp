/*
 * Checks a message emitter by recording which receivers it calls and in what order. Each recorder
 * appends its name and the message type to a journal shared by the test's recorders, so comparing
 * that one list shows order, omissions and repeats at once. A recorder can also run a hook while
 * it handles a message, which lets a test change the subscriptions in the middle of a delivery.
 * The last test covers the shared instance instead, from creation to the log line its destructor
 * writes.
 */
#include "c_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "s_tmessage.h"
#include "testsupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {
struct S_TRecorder : I_TMessageReceiver
{
    explicit S_TRecorder(QString name, QStringList* journal) : m_name(std::move(name)), m_journal(journal) {}
    void ReceiveMessage(S_TMessage* message) override
    {
        *m_journal << m_name + ":" + QString::number(message->GetType());
        // The entry is written before the hook runs, so the journal keeps call order whatever the
        // hook changes.
        if (m_onReceive) m_onReceive();
    }
    QString m_name;
    // Not owned; the journal must outlive the recorder, so tests declare it first.
    QStringList* m_journal;
    std::function<void()> m_onReceive;
};
}

TEST(MessageEmitter, DeliversOnceInSubscriptionOrderToTheTypesReceivers)
{
    C_TMessageEmitter emitter;
    QStringList journal;
    S_TRecorder a("a", &journal), b("b", &journal), c("c", &journal);
    emitter.Subscribe(&b, 112);
    emitter.Subscribe(&a, 112);
    emitter.Subscribe(&b, 112);  // already listed: no second entry
    emitter.Subscribe(&c, 100);
    emitter.Subscribe(nullptr, 5);

    S_TMessage m112(112), m100(100), m5(5);
    emitter.Emit(&m112);
    emitter.Emit(&m100);
    emitter.Emit(&m5);  // nobody listed
    emitter.Emit(nullptr);
    EXPECT_EQ(journal, QStringList({"b:112", "a:112", "c:100"}));
}

TEST(MessageEmitter, UnsubscribeRemovesTheReceiverFromEveryType)
{
    C_TMessageEmitter emitter;
    QStringList journal;
    S_TRecorder a("a", &journal), b("b", &journal);
    emitter.Subscribe(&a, 100);
    emitter.Subscribe(&a, 120);
    emitter.Subscribe(&b, 120);
    emitter.Unsubscribe(&a);

    S_TMessage m100(100), m120(120);
    // Only a was listed for 100, so this adds no entry.
    emitter.Emit(&m100);
    emitter.Emit(&m120);
    EXPECT_EQ(journal, QStringList({"b:120"}));
    emitter.Unsubscribe(&a);  // no longer listed: nothing happens
}

TEST(MessageEmitter, ChangesDuringDeliveryNeitherSkipNorRepeatReceivers)
{
    C_TMessageEmitter emitter;
    QStringList journal;
    S_TRecorder a("a", &journal), b("b", &journal), c("c", &journal), late("late", &journal);
    emitter.Subscribe(&a, 113);
    emitter.Subscribe(&b, 113);
    emitter.Subscribe(&c, 113);
    // a leaves while handling the message and brings a newcomer in: b must not be skipped,
    // the newcomer is called in the same delivery, a is never called twice.
    a.m_onReceive = [&] {
        emitter.Unsubscribe(&a);
        emitter.Subscribe(&late, 113);
    };
    S_TMessage m(113);
    emitter.Emit(&m);
    EXPECT_EQ(journal, QStringList({"a:113", "b:113", "c:113", "late:113"}));

    journal.clear();
    // b removes c before c's turn: c is not called.
    b.m_onReceive = [&] { emitter.Unsubscribe(&c); };
    // The list is now b, c, late, so c is still waiting when b removes it.
    emitter.Emit(&m);
    EXPECT_EQ(journal, QStringList({"b:113", "late:113"}));

    journal.clear();
    // b leaves and comes back behind late: called once, late still called.
    b.m_onReceive = [&] {
        emitter.Unsubscribe(&b);
        emitter.Subscribe(&b, 113);
    };
    // Starts from b, late and ends as late, b; b's new place must not earn it a second call.
    emitter.Emit(&m);
    EXPECT_EQ(journal, QStringList({"b:113", "late:113"}));
    journal.clear();
    // Without the hook, this delivery simply shows the order left behind by the previous one.
    b.m_onReceive = nullptr;
    emitter.Emit(&m);
    EXPECT_EQ(journal, QStringList({"late:113", "b:113"}));
}

TEST(MessageEmitter, SingletonLifecycle)
{
    // Requires that no earlier test in the same process left an instance behind.
    EXPECT_EQ(I_TMessageEmitter::Get(), nullptr);
    I_TMessageEmitter::Create();
    I_TMessageEmitter* first = I_TMessageEmitter::Get();
    ASSERT_NE(first, nullptr);
    I_TMessageEmitter::Create();
    EXPECT_EQ(I_TMessageEmitter::Get(), first);
    C_TLogFile::GetInstance()->EnableLog3(true);
    // Discards lines logged so far, so the match below comes from Delete().
    TestSupport::TakeLogLines();
    I_TMessageEmitter::Delete();
    EXPECT_EQ(I_TMessageEmitter::Get(), nullptr);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             " <LOG3> C_TMessageEmitter::~C_TMessageEmitter()"));
    C_TLogFile::GetInstance()->EnableLog3(false);
}
