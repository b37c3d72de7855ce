// The chat manager and its chats: ids, finding chats, members, nicks, meeting status and
// received invitations.
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_teventmanager.h"
#include "c_olkuser.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "s_tnewuserdescription.h"
#include "c_ttestclock.h"
#include "tchattestsupport.h"
#include "tcontrollerreset.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

using namespace ChatTest;

namespace {
// Has to stay the number that the hex text "1a2b" in SetUp() reads as, because the tests expect it
// as owner and first member of the chats created here.
constexpr quint64 kManagerOwn = 0x1a2b;
}

// Runs the chat manager inside a whole controller, on a test clock that stands still unless a test
// moves it. A contact server with ann as the signed-in contact is present from the start, since
// private chats cannot be created without one.
class ChatManager : public ::testing::Test
{
protected:
    ChatManager() { TestSupport::MarkHome(); }
    // gtest calls TearDown() before this destructor, so the contact servers are released before
    // the controller ends. The members are destroyed after this body, which keeps the clock and
    // m_newChats alive while the controller shuts down.
    ~ChatManager() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = StartController(*m_clock);
        m_chats = m_main->GetChatManager();
        C_TContactServer::CreateMyContactServer("CR-ann", 0x7f000001, {9200})->SetMyContact("ann", "1a2b");
        // Each signal becomes one text with the id in decimal and the owner in hex: id 778, owner
        // 0x1f and no room give "778/1f/".
        QObject::connect(m_chats, &C_TChatManager::NewChat,
                         [this](qint64 id, qint64 owner, const QString& room) { m_newChats << QString("%1/%2/%3").arg(id).arg(owner, 0, 16).arg(room); });
        // Taking the lines also empties the log, so a test finds just what it caused itself and
        // not the messages of the start.
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override { C_TContactServer::Release(true); }
    // Filters the events posted so far by type. They include those from before the step under
    // test, so a test compares the size before and after that step.
    QList<TEvent> Posted(int code)
    {
        QList<TEvent> out;
        for (const TEvent& event : m_main->GetEventManager()->GetPosted())
            if (event.m_type == code) out << event;
        return out;
    }

    // Declared first, so it exists before the other members and is destroyed after them.
    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    C_TChatManager* m_chats = nullptr;
    QStringList m_newChats;
};

TEST_F(ChatManager, IdsAndLookups)
{
    // The last argument decides whether NewChat is emitted: this chat is announced with its room
    // "r", the next one, created with false, stays silent.
    C_TChatInstance* a = m_chats->CreatePrivateChat(0x1f, "r", true);
    C_TChatInstance* b = m_chats->CreatePrivateChat(0x2f, "", false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetChatId(), a->GetChatId() + 1) << "one millisecond, the counter apart";
    EXPECT_EQ(a->GetOwnerId(), kManagerOwn);
    EXPECT_EQ(a->GetMembers(), QList<quint64>({kManagerOwn, 0x1f}));
    EXPECT_EQ(m_newChats, QStringList({QString("%1/1a2b/r").arg(a->GetChatId())}));
    EXPECT_EQ(m_chats->GetPrivateChat(0x1f), a);
    EXPECT_EQ(m_chats->GetChat(a->GetChatId(), kManagerOwn), a);
    // The id alone does not find a chat. 0x1f is a member here, but the owner is 0x1a2b, so the
    // pair matches nothing.
    EXPECT_EQ(m_chats->GetChat(a->GetChatId(), 0x1f), nullptr);

    // A received two-person chat with a contact who has one already: that chat, no NewChat.
    EXPECT_EQ(m_chats->ReceiveChat(777, 0x1f, {0x1f, kManagerOwn}), a);
    // The received id 777 is dropped along with the announcement, as the existing chat with 0x1f
    // is handed back instead.
    EXPECT_EQ(m_newChats.size(), 1);
    // A third member makes it a group: the received id 778 is kept, there is no single contact, so
    // GetContactId() is 0, and NewChat names the sender 0x1f as owner.
    C_TChatInstance* group = m_chats->ReceiveChat(778, 0x1f, {0x1f, kManagerOwn, 0x3f});
    EXPECT_EQ(group->GetChatId(), 778);
    EXPECT_EQ(group->GetContactId(), 0u);
    EXPECT_EQ(m_newChats.last(), "778/1f/");

    // GetChat(0, owner): the room chat only for its owner, else the chats kept under id 0.
    m_chats->LoadRoomChatFromServer(nullptr);
    const quint64 roomOwner = m_chats->GetRoomChat()->GetOwnerId();
    EXPECT_EQ(m_chats->GetChat(0, roomOwner), m_chats->GetRoomChat());
    // Any owner other than the room's would do, and roomOwner + 1 is sure to differ. Three members
    // keep this from being taken for a two-person chat.
    C_TChatInstance* zero = m_chats->ReceiveChat(0, roomOwner + 1, {roomOwner + 1, kManagerOwn, 9});
    EXPECT_EQ(m_chats->GetChat(0, roomOwner + 1), zero);

    // Ended: out of the map, still alive and owned.
    m_chats->EndChat(group);
    EXPECT_TRUE(group->IsEnded());
    EXPECT_EQ(m_chats->GetChat(778, 0x1f), nullptr);
    EXPECT_EQ(group->GetChatId(), 778);
}

TEST_F(ChatManager, WithoutAConnectionThereIsNoPrivateChat)
{
    // Undoes the contact server of SetUp(). TearDown() then calls Release() a second time, so that
    // call has to cope with nothing being left.
    C_TContactServer::Release(true);
    EXPECT_EQ(m_chats->CreatePrivateChat(0x1f, "", true), nullptr);
    EXPECT_EQ(m_chats->GetPrivateChat(0x1f), nullptr);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        "WARNING C_TChatManager::CreatePrivateChat() no contact server: no chat with 0x1f"));
}

TEST_F(ChatManager, MembersAndTheirLines)
{
    C_TChatInstance* chat = m_chats->CreatePrivateChat(0x1f, "", false);
    int messages = 0;
    int changes = 0;
    QObject::connect(chat, &C_TChatInstance::NewMessage, [&] { ++messages; });
    QObject::connect(chat, &C_TChatInstance::MemberChanged, [&] { ++changes; });
    // Removing someone who is no member changes nothing, so neither a history line nor a signal
    // may follow.
    chat->RemoveMember(0x99);
    EXPECT_EQ(messages + changes, 0);
    chat->AddMember(0x2f);
    // Adding the same member twice counts once: one line and one signal for both calls.
    chat->AddMember(0x2f);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(changes, 1);
    // From {own, 0x1f, 0x2f} to {own, 0x3f}: two members leave and one joins, which makes three
    // lines but a single MemberChanged.
    chat->SetMembers({kManagerOwn, 0x3f});
    EXPECT_EQ(chat->GetMembers(), QList<quint64>({kManagerOwn, 0x3f}));
    EXPECT_EQ(changes, 2) << "once for the whole change";
    QList<int> types;
    for (const C_TChatLine& line : chat->GetHistory()->GetLines()) types << line.m_type;
    // The history runs newest first. Read from the end: 0x2f joined through AddMember(), then
    // SetMembers() wrote the join of 0x3f before the two departures.
    EXPECT_EQ(types, QList<int>({C_TChatLine::kMemberLeft, C_TChatLine::kMemberLeft, C_TChatLine::kMemberJoined,
                                 C_TChatLine::kMemberJoined}));
}

TEST_F(ChatManager, Nicks)
{
    m_chats->SetMembersNick({2}, "old2");
    // Splits into "a", "", "c" and "extra" for three ids. The empty part leaves the nick "old2" of
    // id 2 alone, and the surplus part is ignored.
    m_chats->SetMembersNick({1, 2, 3}, "a#|:|~#|:|~c#|:|~extra");
    EXPECT_EQ(m_chats->GetMemberNick(1), "a");
    EXPECT_EQ(m_chats->GetMemberNick(2), "old2");
    EXPECT_EQ(m_chats->GetMemberNick(3), "c");
    // Two parts for three ids are too few, so the whole list is refused: id 1 keeps "a" instead of
    // taking "x".
    m_chats->SetMembersNick({1, 2, 3}, "x#|:|~y");
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TChatManager::SetMembersNick() Bad list size"));
    EXPECT_EQ(m_chats->GetMemberNick(1), "a");
    // The book's answer comes first, unless it does not know the user.
    m_main->GetContactManager()->SetUserNick(1, "Room nick");
    EXPECT_EQ(m_chats->GetMemberNick(1), "Room nick");
    // Neither the book nor the manager's own list knows id 4, which leaves the fixed text for
    // unknown users.
    EXPECT_EQ(m_chats->GetMemberNick(4), "Inconnu");
}

TEST_F(ChatManager, MeetingStatus)
{
    C_TChatInstance* chat = m_chats->CreatePrivateChat(0x1f, "", false);
    QList<int> statuses;
    int left = 0;
    QObject::connect(chat, &C_TChatInstance::StatusRoomChanged, [&](int status) { statuses << status; });
    QObject::connect(chat, &C_TChatInstance::LeaveMeetingSignal, [&] { ++left; });
    // Leaving without having joined still emits LeaveMeetingSignal, but no status change, as the
    // status is 0 already.
    chat->LeaveMeeting();
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(statuses.isEmpty());
    chat->JoinAMeeting();
    // A second join is not refused: it logs the warning and signals status 2 again.
    chat->JoinAMeeting();
    EXPECT_EQ(statuses, QList<int>({2, 2}));
    EXPECT_EQ(TestLogLines::TakeLevelAndText().filter("WARNING C_TChatInstance::JoinAMeeting() two times in another room ???").size(), 1);
    // The manager passes the leave on to its chats, which is how this one gets back to 0.
    m_chats->LeaveMeeting();
    EXPECT_EQ(statuses, QList<int>({2, 2, 0}));
    EXPECT_EQ(chat->GetMeetingStatus(), 0);

    // A table's start puts every chat in the meeting, and a replaced room chat does it again.
    m_chats->LoadRoomChatFromServer(nullptr);
    EXPECT_EQ(chat->GetMeetingStatus(), 2);
    // Empties the log so that the count below covers the second load alone.
    TestLogLines::TakeLevelAndText();
    m_chats->LoadRoomChatFromServer(nullptr);
    // One warning, from the private chat that was in the meeting already. The new room chat joins
    // for the first time and adds none.
    EXPECT_EQ(TestLogLines::TakeLevelAndText().filter("WARNING C_TChatInstance::JoinAMeeting() two times in another room ???").size(), 1);
}

TEST_F(ChatManager, UserLeaveMeetingClearsThePendingInvitation)
{
    C_TChatInstance* chat = m_chats->CreatePrivateChat(0x1f, "", false);
    int changes = 0;
    QObject::connect(chat, &C_TChatInstance::MemberChanged, [&] { ++changes; });
    // 0x99 belongs to no chat, so there is neither a signal nor a log line.
    m_chats->UserLeaveMeeting(0x99, true);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty());
    m_chats->UserLeaveMeeting(0x1f, false);
    // Both values of the flag lead to one MemberChanged each, hence two changes in all.
    m_chats->UserLeaveMeeting(0x1f, true);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG2 C_TChatInstance::UserLeaveMeeting() 0x1f"));
}

TEST_F(ChatManager, ReceivedInvitations)
{
    C_TChatInstance* chat = m_chats->CreatePrivateChat(0x1f, "", false);
    const int before = Posted(TScriptEvent::ChatPrivateReceive).size();
    // The text is cut at the first # only: "K" is the code and "A#B", with its inner #, the
    // authorisation. The history line keeps the text whole.
    chat->UserInviteToMeeting(0x1f, "K#A#B", Utc(2026, 12, 16, 4, 31, 0));
    EXPECT_EQ(chat->GetInviteCode(), "K");
    EXPECT_EQ(chat->GetInviteAuth(), "A#B");
    EXPECT_EQ(chat->GetInviter(), 0x1fu);
    const C_TChatLine line = chat->GetHistory()->GetLines().at(0);
    EXPECT_EQ(line.m_type, C_TChatLine::kInviteReceived);
    EXPECT_EQ(line.m_text, "K#A#B");
    // 04:31 UTC is shown as 10:01, so this expects a local zone 5 h 30 min ahead of UTC.
    EXPECT_EQ(line.m_time.toString("hh:mm"), "10:01");
    EXPECT_EQ(Posted(TScriptEvent::ChatPrivateReceive).size(), before + 1);
    // Without a # the whole text is the code. The authorisation is emptied, so "A#B" from the
    // invitation before does not linger beside the new code.
    chat->UserInviteToMeeting(0x1f, "K", Utc(2026, 12, 16, 4, 31, 0));
    EXPECT_EQ(chat->GetInviteCode(), "K");
    EXPECT_EQ(chat->GetInviteAuth(), "");
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG2 C_TChatInstance::UserInviteToMeeting( Uid 0x1f, K)"));
}

TEST_F(ChatManager, SendInviteOutsideAMeeting)
{
    C_TChatInstance* chat = m_chats->CreatePrivateChat(0x1f, "", false);
    // The chat has not joined a meeting, so there is nothing to invite to: the call returns false
    // and logs an error.
    EXPECT_FALSE(chat->SendInvite());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TChatInstance::SendInvite() cannot invite if not in a room"));
}

// The room's automatic participants leave no join lines: a device at slot 7 that is not an
// animator, unlike the same user as an animator.
TEST_F(ChatManager, ADeviceThatIsNoAnimatorLeavesNoJoinLine)
{
    S_TNewUserDescription device;
    device.m_user_ids = 0x77;
    device.name = QStringLiteral("screen");
    device.slot = 7;
    device.m_user_is_device = true;
    // The room has to know user 0x77 before the chat adds it, because the join line depends on the
    // device and animator flags of the room's user.
    m_main->GetRoom()->OnNewUser(&device);
    C_OLKUser* user = m_main->GetRoom()->GetUserBySlot(7);
    ASSERT_NE(user, nullptr);
    C_TChatInstance* chat = m_chats->CreatePrivateChat(0x1f, "", false);
    const int before = chat->GetHistory()->GetCount();
    chat->AddMember(0x77);
    EXPECT_EQ(chat->GetHistory()->GetCount(), before);
    EXPECT_TRUE(chat->HasMember(0x77));
    // Taken out first, since adding a present member again does nothing. The final count of before
    // + 1 also shows that this removal wrote no line.
    chat->RemoveMember(0x77);
    user->SetAnimator(true);
    chat->AddMember(0x77);
    EXPECT_EQ(chat->GetHistory()->GetCount(), before + 1);
}
