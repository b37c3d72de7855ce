// The table chat over DISPATCH_MESSAGE: what leaves on the logical channel, and what a
// received dispatch does to the room chat and the script events.
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_teventmanager.h"
#include "c_tfakechannelslot.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tmain.h"
#include "tcontrollerreset.h"
#include "c_tserversmanagerprobe.h"
#include "c_ttablechatmanager.h"
#include "c_ttestclock.h"
#include "i_tmessageemitter.h"
#include "s_tdispatchmessage.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Fill stamps this id on each dispatch the tests build, so a received chat line that carries it
// must have taken its sender from the message and not from a default.
constexpr quint64 kSender = 0x5151;

void Fill(S_TDispatchMessage& message, quint8 kind, const QByteArray& buffer, quint8 zone)
{
    message.m_messageID = kind;
    message.m_buff = buffer;
    message.m_zone = zone;
    message.m_senderId = kSender;
}
}  // namespace

// Members are destroyed in reverse order: the channel slot goes first, then the controller scope,
// and the test clock last, so the controller ends under the same clock it ran with. m_channel is a
// reference into m_slot and has to stay declared after it.
class TableChat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_events = m_main->GetEventManager();
        ASSERT_NE(m_events, nullptr);
        // The controller may already have posted events by now. PostedSince skips this many, so a
        // test counts just the events it caused itself.
        m_eventBase = m_events->GetPosted().size();
        // Cleared after Init, so that the tests which look for C_TChatInstance calls in the trace
        // see none left over from the set-up.
        TestSupport::TraceClear();
    }

    // The logical channel: a fake connection under a real logical client.
    void OpenLogicalChannel()
    {
        m_slot.Open();
    }
    C_TChatInstance* RoomChat()
    {
        C_TChatManager* chats = m_main->GetChatManager();
        // The room chat is loaded on the first call and reused afterwards. Tests about a missing
        // room chat must not call this helper, since calling it creates one.
        if (!chats->GetRoomChat()) chats->LoadRoomChatFromServer(nullptr);
        return chats->GetRoomChat();
    }
    // A dispatch from kSender through the emitter, which hands it to the controller's own
    // table-chat manager.
    static void Emit(quint8 kind, const QByteArray& buffer, quint8 zone)
    {
        S_TDispatchMessage message;
        Fill(message, kind, buffer, zone);
        // The message lives on this stack frame, so a receiver may use the pointer only until Emit
        // returns. The tests check the results right after this call, which relies on delivery
        // being synchronous.
        I_TMessageEmitter::Get()->Emit(&message);
    }
    QList<TEvent> PostedSince()
    {
        const QList<TEvent> all = m_events->GetPosted();
        return all.mid(m_eventBase);
    }
    const S_TDispatchMessage* Sent(int index) const
    {
        // Gives null both for an index past the end and for a message of another type, so a caller
        // has to assert the sent types or the pointer before reading fields.
        return index < m_channel.m_sent.size() ? dynamic_cast<const S_TDispatchMessage*>(m_channel.m_sent.at(index)) : nullptr;
    }

    C_TScopedTestClock m_clock;
    TestSupport::S_TControllerScope m_controllerScope;
    C_TMain* m_main = nullptr;
    C_TEventManager* m_events = nullptr;
    int m_eventBase = 0;
    C_TFakeChannelSlot m_slot{TChannel::kLogical};
    C_TFakeChannel& m_channel = m_slot.Channel();
};

TEST_F(TableChat, ChatLineLeavesOnTheLogicalChannelOnly)
{
    OpenLogicalChannel();
    // The room chat is loaded before sending so that a local echo would have a history to show up
    // in; without it the last check would prove nothing.
    C_TChatInstance* chat = RoomChat();
    C_TTableChatManager tableChat;
    tableChat.SendChatMessage(3, QStringLiteral("héllo"));

    ASSERT_EQ(m_channel.SentTypes(), QList<quint16>{S_TDispatchMessage::kType});
    const S_TDispatchMessage* sent = Sent(0);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_messageID, 1);
    EXPECT_EQ(sent->m_zone, 3);
    // The é becomes the two bytes C3 A9, so five characters make the six bytes counted in the size
    // below.
    EXPECT_EQ(sent->m_buff, QByteArray("h\xc3\xa9llo"));
    EXPECT_EQ(sent->GetSize(), 32u) << "26 + the 6 bytes of the UTF-8 text";
    EXPECT_TRUE(chat->GetHistory()->GetLines().isEmpty()) << "nothing is shown locally";
}

TEST_F(TableChat, WithoutALogicalChannelNothingIsSent)
{
    C_TTableChatManager tableChat;
    tableChat.SendChatMessage(3, QStringLiteral("lost"));
    // The slot was not opened in this test, so the line is dropped; the manager does not keep it
    // for a later channel.
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
    EXPECT_TRUE(tableChat.TakeMessages().isEmpty());
}

// The order goes out and the local zone is cleared, with or without the channel.
TEST_F(TableChat, ClearChatSendsAndClearsTheLocalZone)
{
    C_TChatInstance* chat = RoomChat();
    C_TTableChatManager tableChat;
    for (const bool withChannel : {true, false}) {
        SCOPED_TRACE(withChannel ? "with channel 0" : "without channel 0");
        if (withChannel) OpenLogicalChannel();
        else m_slot.Close();
        // The recorded messages are raw pointers, freed here before the list is emptied. Without
        // this the order sent in the first pass would still be listed in the second, and the final
        // check for an empty list would fail.
        qDeleteAll(m_channel.m_sent);
        m_channel.m_sent.clear();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        chat->ReceiveMessage(1, QStringLiteral("three"), now, 3);
        // The zone 4 line is the control: after the clear of zone 3 exactly this one must remain.
        chat->ReceiveMessage(1, QStringLiteral("four"), now, 4);

        tableChat.SendClearChat(3);
        ASSERT_EQ(chat->GetHistory()->GetLines().size(), 1);
        EXPECT_EQ(chat->GetHistory()->GetLines().at(0).m_zone, 4);
        // Zone 0 removes the remaining zone 4 line. Otherwise the second pass would end with two
        // lines instead of one.
        chat->ClearChat(0);
        if (withChannel) {
            ASSERT_EQ(m_channel.SentTypes(), QList<quint16>{S_TDispatchMessage::kType});
            EXPECT_EQ(Sent(0)->m_messageID, 4);
            EXPECT_EQ(Sent(0)->m_zone, 3);
            EXPECT_TRUE(Sent(0)->m_buff.isEmpty());
        }
    }
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}

TEST_F(TableChat, ClearChatWithoutARoomChatStillSends)
{
    OpenLogicalChannel();
    // States the precondition: the set-up alone loads no room chat, so the order below goes out
    // with no local history to clear.
    ASSERT_EQ(m_main->GetChatManager()->GetRoomChat(), nullptr);
    C_TTableChatManager tableChat;
    tableChat.SendClearChat(5);
    EXPECT_EQ(m_channel.SentTypes(), QList<quint16>{S_TDispatchMessage::kType});
    EXPECT_TRUE(TestSupport::Trace().filter("C_TChatInstance::").isEmpty());
}

// A received chat line reaches the room chat with its sender, its zone and the time of
// arrival; kind 4 clears only its zone (0 every zone).
TEST_F(TableChat, ReceivedLinesAndClears)
{
    C_TChatInstance* chat = RoomChat();
    Emit(1, "hi", 3);
    ASSERT_EQ(chat->GetHistory()->GetLines().size(), 1);
    // Taken as a copy, because the dispatches further down change the history it comes from.
    const C_TChatLine line = chat->GetHistory()->GetLines().at(0);
    EXPECT_EQ(line.m_senderId, kSender);
    EXPECT_EQ(line.m_text, QStringLiteral("hi"));
    EXPECT_EQ(line.m_zone, 3);
    // The arrival time comes from the test clock, so it can be compared exactly instead of within
    // a tolerance.
    EXPECT_EQ(line.m_time, QDateTime::fromMSecsSinceEpoch(m_clock->WallMs(), Qt::UTC));

    Emit(1, "all", 255);
    Emit(1, "five", 5);
    // Removes "hi" alone. The line sent to zone 255 stays although it was meant for the whole
    // room, because a clear compares the line's own zone.
    Emit(4, QByteArray(), 3);
    QStringList left;
    for (const C_TChatLine& l : chat->GetHistory()->GetLines()) left << l.m_text;
    EXPECT_EQ(left, QStringList({"five", "all"})) << "newest first";

    Emit(4, QByteArray(), 0);
    EXPECT_TRUE(chat->GetHistory()->GetLines().isEmpty());
    // Only the whole-room line is told to the scripts: zones 3 and 5 are not the action zone.
    const QList<TEvent> posted = PostedSince();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).m_type, TScriptEvent::ChatRoomReceive);
}

TEST_F(TableChat, ReceivedSystemMessagePostsTheScriptEvent)
{
    Emit(2, "x", 7);
    const QList<TEvent> posted = PostedSince();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).m_type, TScriptEvent::SystemMessage);
    EXPECT_EQ(posted.at(0).m_text, QStringLiteral("x"));
    EXPECT_EQ(posted.at(0).m_itemId, 0u);
    EXPECT_EQ(m_main->GetChatManager()->GetRoomChat(), nullptr) << "a system message is no chat line";
}

// Peer data the table chat ignores: each row changes neither the room chat nor the events.
TEST_F(TableChat, DispatchesThatDoNothing)
{
    C_TChatInstance* chat = RoomChat();
    chat->ReceiveMessage(1, QStringLiteral("kept"), QDateTime::currentDateTimeUtc(), 3);
    // The first two rows use kinds that work elsewhere in these tests, so the empty buffer is what
    // stops them. The other three carry text, so there the kind is what stops them.
    const struct
    {
        const char* name;
        quint8 kind;
        QByteArray buffer;
    } rows[] = {
        {"empty chat line", 1, QByteArray()},
        {"empty system message", 2, QByteArray()},
        {"screen-sharing notice", 3, "share"},
        {"unknown kind", 9, "what"},
        {"kind 0", 0, "zero"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Emit(row.kind, row.buffer, 3);
        ASSERT_EQ(chat->GetHistory()->GetLines().size(), 1);
        // Events are counted from the start of the test, not per row, so the first row that posts
        // one is the row that fails.
        EXPECT_TRUE(PostedSince().isEmpty());
    }
    C_TTableChatManager tableChat;
    tableChat.ReceiveMessage(nullptr);
    EXPECT_EQ(chat->GetHistory()->GetLines().size(), 1);
}

// RoomChat is deliberately not called: a received line must neither create a room chat nor post an
// event when there is none.
TEST_F(TableChat, WithoutARoomChatLinesAndClearsDoNothing)
{
    Emit(1, "hi", 3);
    Emit(4, QByteArray(), 3);
    EXPECT_EQ(m_main->GetChatManager()->GetRoomChat(), nullptr);
    EXPECT_TRUE(TestSupport::Trace().filter("C_TChatInstance::").isEmpty());
    EXPECT_TRUE(PostedSince().isEmpty());
}

// Bytes that are not UTF-8 are read with replacement characters, never dropped.
TEST_F(TableChat, InvalidUtf8ReadsWithReplacementCharacters)
{
    C_TChatInstance* chat = RoomChat();
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it. FF and FE each turn into one U+FFFD, and so does the final C3, a lead byte with nothing
    // after it.
    const QByteArray bad("a\xff\xfe" "b\xc3", 5);
    Emit(1, bad, 3);
    Emit(2, bad, 3);
    ASSERT_EQ(chat->GetHistory()->GetLines().size(), 1);
    const QString expected = QStringLiteral("a\uFFFD\uFFFDb\uFFFD");
    EXPECT_EQ(chat->GetHistory()->GetLines().at(0).m_text, expected);
    const QList<TEvent> posted = PostedSince();
    // Both dispatches carried the same bytes, but just the system message posts an event; the chat
    // line was for zone 3.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).m_text, expected);
}

// Only type 100 reaches it, and a manager that is gone no longer receives.
TEST_F(TableChat, SubscribedForDispatchesWhileItLives)
{
    C_TChatInstance* chat = RoomChat();
    {
        // Constructing a manager is enough to subscribe it, so one dispatch is now handled twice
        // and adds two lines. When the block ends the count grows by one per dispatch again: 2 + 1
        // = 3.
        C_TTableChatManager second;
        Emit(1, "twice", 3);
        EXPECT_EQ(chat->GetHistory()->GetLines().size(), 2) << "the controller's manager and this one";
    }
    Emit(1, "once", 3);
    EXPECT_EQ(chat->GetHistory()->GetLines().size(), 3);

    C_TTableChatManager direct;
    S_TBuffMessage other(101, true);
    other.m_buff = "hi";
    // Calls the manager directly, past the emitter, so it is the manager itself that has to turn
    // down type 101. The count stays at 3.
    direct.ReceiveMessage(&other);
    EXPECT_EQ(chat->GetHistory()->GetLines().size(), 3);
    EXPECT_TRUE(direct.TakeMessages().isEmpty());
}
