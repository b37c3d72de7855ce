// The contact book and its friendship queues against the fake back end (world W1, signed in
// as ann), driven tick by tick with the test clock.
#include "c_tbackendpeer.h"
#include "c_tcalltracerecorder.h"
#include "c_tcontactmanager.h"
#include "c_thttp.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "c_ttestclock.h"
#include "tbackendlog.h"
#include "tchattestsupport.h"
#include "tcontactworld.h"
#include "tlocalports.h"
#include "tguimessagecodes.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"
#include "tcontrollerreset.h"
#include "c_tsharedbackendpeer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// Stands between the fields of the list and contact messages sent to the window.
const QString kSep = QStringLiteral("#|:|~");

// One scripted reply for the fake back end: the given HTTP status with an empty JSON body.
QJsonObject Answer(int status)
{
    return QJsonObject{{"status", status}, {"json", QJsonObject{}}};
}
}  // namespace

// Gives each test a new controller with a recording window, while a single fake back end serves
// the whole suite and is reset in between. Tests that need the back end call SignIn() first; the
// others work on the book alone. Time passes only through Tick(), so queued work runs when a test
// says so.
class ContactBook : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    ContactBook() { TestSupport::MarkHome(); }
    // The recording window and the clock are members, so they outlive this body and are still
    // there while the controller ends.
    ~ContactBook() override
    {
        C_TBackendPeer::RestoreDeployment();
        TestSupport::EndController();
    }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        // A failure here ends SetUp(), and gtest then skips the test body, so no test runs with
        // m_book still null.
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        m_main->AttachGUI(&m_gui, nullptr, false, false, true);
        m_book = m_main->GetContactManager();
        TestLogLines::TakeLevelAndText();
    }
    void SignIn()
    {
        // Contact ids 1a2b and 2c3d; no contact server to reach.
        ASSERT_TRUE(TestSupport::UseContactWorld(m_peer, {TestSupport::ClosedPort()}));
        ASSERT_EQ(C_TNoluBE::Get()->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")), 0);
        // The login itself sends requests and window messages. Both records are emptied here, so
        // Bodies() and Messages() count just what the test causes.
        ASSERT_TRUE(m_peer.Reset());
        m_gui.m_calls.clear();
    }
    // Builds an accepted contact unless told otherwise. The flag has to be set explicitly, because
    // a default S_TContact is pending. The status stays at its default of 2.
    static C_TContactManager::S_TContact Record(quint64 id, const QString& nick, bool pending = false, bool blocked = false)
    {
        C_TContactManager::S_TContact contact;
        contact.m_id = id;
        contact.m_nick = nick;
        contact.m_pending = pending;
        contact.m_blocked = blocked;
        return contact;
    }
    QStringList Messages(std::initializer_list<int> codes) const { return ChatTest::CoreMessages(m_gui, codes); }
    // The JSON bodies of the requests to one endpoint since the peer was last reset, in the order
    // they came.
    QList<QJsonObject> Bodies(const QString& endpoint)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& request : m_peer.Requests(endpoint)) out << request.value("json").toObject();
        return out;
    }
    // The invitation look-ups answer through the events.
    bool LookUpsEnd()
    {
        // Does not move the test clock or call Update(): the answers arrive through the event
        // loop, which this wait keeps running.
        return C_TBackendPeer::WaitUntil([&] { return m_book->GetPendingLookups() == 0; });
    }
    // Asks HasConf() first, so that a removed key can be told from one stored with an empty value.
    QString Conf(const QString& key) { return m_main->HasConf(key) ? m_main->GetConfString(key) : "<absent>"; }
    // The clock moves before Update() runs, so the update already sees the new time. Tick(0) runs
    // the queues once more without any time passing.
    void Tick(qint64 ms = 30)
    {
        m_clock->Advance(ms);
        m_book->Update();
    }

    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    // Refers to the suite's shared peer, so a script or delay set by one test has to be undone or
    // reset before the next.
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
    C_TRecordingAdminGUI m_gui;
    C_TContactManager* m_book = nullptr;
};

TEST_F(ContactBook, ContactsLoadedHandsTheListToTheWindowOnce)
{
    m_book->AddContactRecord("a@x", Record(0xa, "Ann"));
    // The last argument marks Bob as blocked. He is left out of the list for the window and goes
    // to the delete queue.
    m_book->AddContactRecord("b@x", Record(0xb, "Bob", false, true));
    m_main->SetConfString("NB_INVITE", "1");
    m_main->SetConfString("INVITE_1", "x@y.z");
    m_book->ContactsLoaded();

    // Message 8 carries the list in one text: address and nick for Ann, then the invitation with
    // an empty nick. Message 40 then gives the invited address status 4.
    EXPECT_EQ(Messages({8, 40}), QStringList({"8 0 3" + kSep + "a@x" + kSep + "Ann" + kSep + "x@y.z" + kSep + kSep,
                                              "40 4 x@y.z"}));
    const QStringList log = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(log.filter("ContactsLoaded"), QStringList({"LOG1 ContactsLoaded - GO", "LOG1 ContactsLoaded - END"}));
    EXPECT_EQ(m_book->GetQueueSizes().m_delete, 1) << "the blocked contact";
    EXPECT_EQ(m_book->GetInvitations(), QStringList({"x@y.z"}));

    m_book->ContactsLoaded();
    // The second call stops after its first log line. END is missing, so nothing is loaded or sent
    // twice until Clear() opens the way again.
    EXPECT_EQ(TestLogLines::TakeLevelAndText().filter("ContactsLoaded"), QStringList({"LOG1 ContactsLoaded - GO"}));

    // A pending contact gets 4; a nick of the user's own comes first.
    m_book->Clear();
    m_gui.m_calls.clear();
    m_book->AddContactRecord("a@x", Record(0xa, "Ann"));
    m_book->AddContactRecord("p@x", Record(0xc, "Pat", true));
    // This stored nick wins over "Ann" from the contact record.
    m_main->SetConfString("CONTACT_PSEUDO_a@x", "Annie");
    // INVITE_1 was set further up. A count of 0 keeps it from being read, which leaves two
    // messages: the list and the pending contact.
    m_main->SetConfString("NB_INVITE", "0");
    m_book->ContactsLoaded();
    const QStringList messages = Messages({8, 40});
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("a@x" + kSep + "Annie" + kSep)) << messages[0].toStdString();
    EXPECT_EQ(messages[1], "40 4 p@x");
}

// The stored count and keys as a damaged file may hold them; reading adds no key.
TEST_F(ContactBook, InvitationCountsThatDoNotRead)
{
    // A count that is no number or is negative means no invitations, without a warning. A count
    // past the last stored key is cut back with a warning: "2" with INVITE_2 absent gives one
    // entry. A gap before a later key stays as an empty entry: "3" with INVITE_2 absent still
    // gives three.
    const struct
    {
        const char* count;
        QStringList keys;  // INVITE_1, INVITE_2 ... ("" absent)
        QStringList invitations;
        bool warning;
    } rows[] = {
        {"x", {"a@x"}, {}, false},
        {"-3", {"a@x"}, {}, false},
        {"2", {"a@x", ""}, {"a@x"}, true},
        {"3", {"a@x", "", "c@x"}, {"a@x", "", "c@x"}, false},
        {"999999999", {"a@x", "b@x"}, {"a@x", "b@x"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        // ContactsLoaded() does its work once per Clear(), so without this the rows after the
        // first would test nothing.
        m_book->Clear();
        // Five is more than the three keys of the longest row, so no key of an earlier row is left
        // to be read.
        for (int i = 1; i <= 5; ++i) m_main->RemoveConf(QStringLiteral("INVITE_%1").arg(i));
        m_main->SetConfString("NB_INVITE", row.count);
        for (int i = 0; i < row.keys.size(); ++i)
            if (!row.keys[i].isEmpty()) m_main->SetConfString(QStringLiteral("INVITE_%1").arg(i + 1), row.keys[i]);
        // Counted after the row's own keys are stored, so a difference could come only from the
        // loading.
        const int keysBefore = m_main->GetConfKeys().size();
        TestLogLines::TakeLevelAndText();
        m_book->ContactsLoaded();
        EXPECT_EQ(m_book->GetInvitations(), row.invitations);
        EXPECT_EQ(m_main->GetConfKeys().size(), keysBefore);
        // Compares both ways: a row without a warning fails as well if one is logged.
        EXPECT_EQ(!TestLogLines::TakeLevelAndText().filter("WARNING C_TContactManager::ContactsLoaded()").isEmpty(), row.warning);
    }
}

TEST_F(ContactBook, Lookups)
{
    m_main->SetConfString("CONTACT_PSEUDO_q@x", "Quentin");
    // A stored nick does not help an address that is not in the book. The same kind of key does
    // count for a@x once its record is added.
    EXPECT_EQ(m_book->GetNickByEmail("q@x"), "Inconnu");
    m_book->AddContactRecord("a@x", Record(0xa, "Ann"));
    m_main->SetConfString("CONTACT_PSEUDO_a@x", "Annie");
    // 0xb is no contact. Nicks set this way are kept by user id and answer for people outside the
    // book.
    m_book->SetUserNick(0xb, "Room Bob");
    EXPECT_EQ(m_book->GetNickByEmail("a@x"), "Annie");
    EXPECT_EQ(m_book->GetNickById(0xa), "Annie");
    EXPECT_EQ(m_book->GetNickById(0xb), "Room Bob");
    EXPECT_EQ(m_book->GetNickById(0xc), "Inconnu");
    // By id, an unknown user has status 4, while a known contact without any report has 2.
    EXPECT_EQ(m_book->GetContactStatus(0xc), 4);
    EXPECT_EQ(m_book->GetContactStatus(0xa), 2);
    EXPECT_EQ(m_book->GetEmail(0xa), "a@x");
    EXPECT_EQ(m_book->GetEmail(0xc), "");
    EXPECT_EQ(m_book->GetContact("a@x"), 0xau);
    // By address, an unknown contact yields a default record with status 2 and pending set. The
    // record alone does not show that the contact is missing; IsContact() does.
    EXPECT_EQ(m_book->GetContactRecord("z@x").m_status, 2);
    EXPECT_TRUE(m_book->GetContactRecord("z@x").m_pending) << "the default record";
    EXPECT_EQ(m_book->GetMyId(), 0u) << "no connection";

    m_book->ContactClicked("a@x");
    // Takes an id and posts it even though 0x77 is no contact, whereas ContactClicked() takes an
    // address and posts the id found for it.
    m_book->WebcamClicked(0x77);
    QList<TEvent> events;
    for (const TEvent& event : m_main->GetEventManager()->GetPosted())
        if (event.m_type == TScriptEvent::ContactClicked || event.m_type == TScriptEvent::WebcamClicked) events << event;
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].m_type, TScriptEvent::ContactClicked);
    EXPECT_EQ(events[0].m_userId, 0xau);
    EXPECT_EQ(events[1].m_userId, 0x77u);
}

TEST_F(ContactBook, RemoveInviteRewritesTheKeys)
{
    // Starts from no keys, so that the "<absent>" expected for INVITE_3 can only be the work of
    // RemoveInvite().
    for (const char* key : {"INVITE_1", "INVITE_2", "INVITE_3"}) m_main->RemoveConf(key);
    m_main->SetConfString("NB_INVITE", "3");
    m_main->SetConfString("INVITE_1", "a@x");
    m_main->SetConfString("INVITE_2", "b@x");
    m_main->SetConfString("INVITE_3", "c@x");
    m_book->ContactsLoaded();
    // The keys are numbered without gaps: c@x moves from INVITE_3 to INVITE_2, the last key is
    // removed and the count becomes 2.
    EXPECT_TRUE(m_book->RemoveInvite("b@x"));
    EXPECT_EQ(Conf("INVITE_1"), "a@x");
    EXPECT_EQ(Conf("INVITE_2"), "c@x");
    EXPECT_EQ(Conf("INVITE_3"), "<absent>");
    EXPECT_EQ(Conf("NB_INVITE"), "2");
    // A marker outside the numbered run. Removing an unknown address has to return false and leave
    // the stored keys as they are.
    m_main->SetConfString("INVITE_9", "kept");
    EXPECT_FALSE(m_book->RemoveInvite("z@x"));
    EXPECT_EQ(Conf("NB_INVITE"), "2");
    EXPECT_EQ(Conf("INVITE_9"), "kept");
}

TEST_F(ContactBook, AnInvitedUserWhoAcceptedBecomesAContact)
{
    SignIn();
    m_main->SetConfString("NB_INVITE", "1");
    m_main->SetConfString("INVITE_1", "CR-bob");
    m_book->ContactsLoaded();
    m_gui.m_calls.clear();
    // No contact has this id, so the book asks the back end about its invitations. CR-bob turns
    // out to be 0x2c3d and becomes an accepted contact with the reported status 1.
    m_book->SetContactStatus(0x2c3d, 1);
    ASSERT_TRUE(LookUpsEnd());
    ASSERT_TRUE(m_book->IsContact("CR-bob")) << "users/exists names bob 2c3d";
    EXPECT_FALSE(m_book->GetContactRecord("CR-bob").m_pending);
    EXPECT_EQ(m_book->GetContactRecord("CR-bob").m_status, 1);
    EXPECT_TRUE(m_book->GetInvitations().isEmpty());
    EXPECT_EQ(Messages({41}), QStringList({"41 0 CR-bob" + kSep + "bob"}));

    // An id the back end does not give: one question per invitation, nothing added.
    m_book->Invite("CR-zed", "hi");
    // Forgets the requests made so far, so the count below holds the questions for 0x9999 alone.
    // CR-bob is no longer an invitation and is not asked about.
    m_peer.Reset();
    m_book->SetContactStatus(0x9999, 1);
    ASSERT_TRUE(LookUpsEnd());
    EXPECT_EQ(Bodies("users/exists").size(), 1);
    EXPECT_FALSE(m_book->IsContact("CR-zed"));
}

// Statuses of ids that are no contact return at once; the invitations are asked once per id,
// an address the back end named a user is not asked again, and the answer applies the
// latest status the id received.
TEST_F(ContactBook, UnknownIdsAreLookedUpOnceEachWithoutWaiting)
{
    SignIn();
    m_main->SetConfString("NB_INVITE", "2");
    m_main->SetConfString("INVITE_1", "CR-bob");
    m_main->SetConfString("INVITE_2", "CR-zed");
    m_book->ContactsLoaded();
    m_gui.m_calls.clear();
    // Holds the answers back for 300 ms, so that all five status calls are made before the first
    // one can arrive.
    ASSERT_TRUE(m_peer.SetAnswerDelay(300));
    for (int i = 0; i < 3; ++i) m_book->SetContactStatus(0x9999, 1);
    m_book->SetContactStatus(0x2c3d, 1);
    m_book->SetContactStatus(0x2c3d, 3);
    // One look-up per id, not per call: three reports for 0x9999 make one, two for 0x2c3d make the
    // other.
    EXPECT_EQ(m_book->GetPendingLookups(), 2);
    EXPECT_FALSE(m_book->IsContact("CR-bob")) << "no answer can be in yet";
    ASSERT_TRUE(LookUpsEnd());
    // The peer is shared by the suite, so the delay is taken back as soon as it has served.
    ASSERT_TRUE(m_peer.SetAnswerDelay(0));

    QStringList asked;
    for (const QJsonObject& body : Bodies("users/exists")) asked << body.value("email").toString();
    // Two ids against two invitations could make four questions, but three are sent because CR-bob
    // is asked about once.
    EXPECT_EQ(asked, QStringList({"CR-bob", "CR-zed", "CR-zed"})) << "bob's answer was kept, zed's 404 was not";
    ASSERT_TRUE(m_book->IsContact("CR-bob"));
    // The last report before the answer counts: 3, not the 1 that started the look-up.
    EXPECT_EQ(m_book->GetContactRecord("CR-bob").m_status, 3);
    EXPECT_EQ(m_book->GetInvitations(), QStringList({"CR-zed"}));
    EXPECT_EQ(Messages({41}), QStringList({"41 0 CR-bob" + kSep + "bob"}));

    // A status once the contact is in goes the ordinary way: no question.
    ASSERT_TRUE(m_peer.Reset());
    m_book->SetContactStatus(0x2c3d, 1);
    EXPECT_EQ(m_book->GetPendingLookups(), 0);
    EXPECT_EQ(m_book->GetContactRecord("CR-bob").m_status, 1);
    EXPECT_TRUE(m_peer.Requests("users/exists").isEmpty());
}

// A logout while a question is on the way: its answer adds nothing to the next book.
TEST_F(ContactBook, ALogoutDropsTheLookUpsOnTheirWay)
{
    SignIn();
    m_main->SetConfString("NB_INVITE", "1");
    m_main->SetConfString("INVITE_1", "CR-bob");
    m_book->ContactsLoaded();
    // The peer accepts the request but keeps the answer until Release() is called, which leaves
    // room for a logout in between.
    ASSERT_TRUE(m_peer.Script("users/exists", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    m_book->SetContactStatus(0x2c3d, 1);
    // Waits until the request has reached the peer. Otherwise Clear() might run before there is a
    // question on its way.
    ASSERT_EQ(m_peer.WaitForRequests("users/exists", 1).size(), 1);
    m_book->Clear();
    EXPECT_EQ(m_book->GetPendingLookups(), 0);
    // Clear() also disables the book. It is enabled again so that the late answer meets a working
    // book and is dropped for being out of date.
    m_book->SetEnabled(true);
    ASSERT_TRUE(m_peer.Release());
    C_THttp* http = C_TNoluBE::Get()->GetHttp();
    ASSERT_NE(http, nullptr);
    // The look-up count is already 0 after Clear(), so it cannot show when the old answer is in.
    // The running HTTP calls can.
    ASSERT_TRUE(C_TBackendPeer::WaitUntil([&] { return http->GetRunningCalls() == 0; }));
    EXPECT_FALSE(m_book->IsContact("CR-bob"));
    EXPECT_TRUE(m_book->GetContacts().isEmpty());
}

TEST_F(ContactBook, AddContactRequestsOnTheNextTick)
{
    SignIn();
    m_book->AddContact("CR-bob");
    // AddContact() only queues the address. The tick then asks whether it is a user and sends the
    // request.
    EXPECT_TRUE(Bodies("friendships/add").isEmpty());
    Tick();
    ASSERT_EQ(Bodies("users/exists").size(), 1);
    const QList<QJsonObject> adds = Bodies("friendships/add");
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].value("email").toString(), "CR-bob");
    EXPECT_EQ(adds[0].value("autoconfirm").toString(), "false");
    EXPECT_EQ(Messages({41}), QStringList({"41 0 CR-bob" + kSep + "bob"}));
    // The contact is in the book right away with the id from the back end, but stays pending until
    // it is accepted.
    EXPECT_TRUE(m_book->GetContactRecord("CR-bob").m_pending);
    EXPECT_EQ(m_book->GetContact("CR-bob"), 0x2c3du);
    EXPECT_EQ(m_book->GetQueueSizes().m_announce, 1);
    // The announcement has a queue of its own and its turn comes one tick after the request.
    Tick();
    EXPECT_EQ(m_book->GetQueueSizes().Total(), 0) << "no connection: the announcement is dropped";

    // Already a contact: nothing queued, the invitation still dropped.
    m_book->Invite("CR-bob", "again");
    m_book->AddContact("CR-bob");
    EXPECT_EQ(m_book->GetQueueSizes().m_add, 0);
    EXPECT_TRUE(m_book->GetInvitations().isEmpty());
}

TEST_F(ContactBook, AnAddressThatIsNoUserLeavesNoTrace)
{
    SignIn();
    m_main->SetConfString("NB_INVITE", "1");
    m_main->SetConfString("INVITE_1", "nobody@x");
    m_main->SetConfString("CONTACT_PSEUDO_nobody@x", "No");
    m_book->ContactsLoaded();
    m_gui.m_calls.clear();
    // The address now waits in both the delayed and the direct queue. The direct one is due in the
    // next tick, long before the delay is over.
    m_book->AddContactDelayed("nobody@x");
    m_book->AddContact("nobody@x");
    Tick();
    EXPECT_EQ(Messages({39}), QStringList({"39 0 nobody@x"}));
    const QList<QJsonObject> deletes = Bodies("friendships/delete");
    // The back end is told to delete the friendship too, once, besides the local invitation and
    // the stored nick being dropped.
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].value("email").toString(), "nobody@x");
    EXPECT_TRUE(m_book->GetInvitations().isEmpty());
    EXPECT_EQ(Conf("CONTACT_PSEUDO_nobody@x"), "<absent>");
    EXPECT_FALSE(m_book->IsContact("nobody@x"));
}

TEST_F(ContactBook, AFailedRequestIsRetriedEvery900Seconds)
{
    SignIn();
    // Scripts a single failure. The second request further down gets the ordinary answer and
    // succeeds.
    ASSERT_TRUE(m_peer.Script("friendships/add", C_TBackendPeer::Steps({Answer(500)})));
    m_book->AddContact("CR-bob");
    Tick();
    EXPECT_EQ(m_book->GetQueueSizes().m_retry, 1);
    Tick(900000 - 30);
    // The clock now stands 30 + 899970 = 900000 ms after AddContact(). The limit has to be
    // exceeded, not just reached, so the request stays in the retry queue.
    Tick(0);
    EXPECT_EQ(Bodies("friendships/add").size(), 1);
    EXPECT_EQ(m_book->GetQueueSizes().m_retry, 1) << "not more than 900 s yet";
    // Beyond 900 s the entry only moves back to the add queue. Sending it takes another tick.
    Tick(1000);
    EXPECT_EQ(m_book->GetQueueSizes().m_add, 1);
    Tick();
    EXPECT_EQ(Bodies("friendships/add").size(), 2);
    EXPECT_EQ(m_book->GetQueueSizes().Total(), 1) << "the announcement";
}

TEST_F(ContactBook, DelayedRequestsLeaveTogether5000MsAfterTheLast)
{
    SignIn();
    Tick();
    // The requests come at 0, 2000 and 4000 ms, and the loop ends at 6000. The first is older than
    // 5000 ms by then and still waits, because each new request starts the delay afresh.
    for (const char* address : {"CR-bob", "d1@x", "d2@x"}) {
        m_book->AddContactDelayed(address);
        Tick(2000);
    }
    // The third came 2000 ms ago.
    Tick(3000);
    EXPECT_EQ(m_book->GetQueueSizes().m_delayed, 3);
    // The tick before ended at 9000 ms, exactly 5000 after the third request, which is not enough.
    // One more millisecond moves all three to the add queue together.
    Tick(1);
    EXPECT_EQ(m_book->GetQueueSizes().m_delayed, 0);
    EXPECT_EQ(m_book->GetQueueSizes().m_add, 3);
    for (int i = 0; i < 3; ++i) Tick();
    const QList<QJsonObject> adds = Bodies("friendships/add");
    ASSERT_EQ(adds.size(), 1) << "d1@x and d2@x are no users";
    // Delayed requests confirm automatically, unlike those of AddContact(), which send "false".
    EXPECT_EQ(adds[0].value("autoconfirm").toString(), "true");
}

TEST_F(ContactBook, RemoveContactTakesTwoTicks)
{
    SignIn();
    m_book->AddContactRecord("CR-bob", Record(0x2c3d, "bob"));
    m_main->SetConfString("CONTACT_PSEUDO_CR-bob", "B");
    // The stored nick goes at once, while the request to the back end and the removal from the
    // book wait for the ticks.
    m_book->RemoveContact("CR-bob");
    EXPECT_EQ(Conf("CONTACT_PSEUDO_CR-bob"), "<absent>");
    EXPECT_TRUE(Bodies("friendships/delete").isEmpty());
    // A second removal while it waits deletes at once.
    m_book->RemoveContact("CR-bob");
    EXPECT_EQ(Bodies("friendships/delete").size(), 1);
    Tick();
    // The first removal was still queued and sends its own request now, which makes two. The
    // contact itself leaves the book a tick later.
    EXPECT_EQ(Bodies("friendships/delete").size(), 2);
    EXPECT_TRUE(m_book->IsContact("CR-bob"));
    Tick();
    EXPECT_FALSE(m_book->IsContact("CR-bob"));
}

TEST_F(ContactBook, ValidateAnnouncesOnce)
{
    SignIn();
    m_book->AddContactRecord("CR-bob", Record(0x2c3d, "bob"));
    // Sends its request at once, without a tick, and sets m_announced. That flag keeps the second
    // call below from sending another.
    m_book->Validate("CR-bob");
    EXPECT_TRUE(m_book->GetContactRecord("CR-bob").m_announced);
    const QList<QJsonObject> adds = Bodies("friendships/add");
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].value("autoconfirm").toString(), "true");
    EXPECT_EQ(Messages({40}), QStringList({"40 2 CR-bob"}));
    m_book->Validate("CR-bob");
    EXPECT_EQ(Bodies("friendships/add").size(), 1);
    TestLogLines::TakeLevelAndText();
    m_book->Validate("q@x");
    // contains() on a string list compares whole entries, so the two spaces after ERROR have to
    // match as well.
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR  C_TContactManager::Validate() contact q@x not present"));
}

TEST_F(ContactBook, InviteAndAccept)
{
    SignIn();
    m_book->Invite("CR-bob", "join me");
    // Repeating the invitation adds neither a second request nor a second key, yet SEND_INVITE is
    // logged both times.
    m_book->Invite("CR-bob", "join me");
    const QList<QJsonObject> adds = Bodies("friendships/add");
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].value("message").toString(), "join me");
    EXPECT_EQ(adds[0].value("autoconfirm").toString(), "false");
    EXPECT_EQ(Conf("INVITE_1"), "CR-bob");
    EXPECT_EQ(Conf("NB_INVITE"), "1");
    EXPECT_EQ(TestSupport::BackEndLogTexts().filter("SEND_INVITE=CR-bob").size(), 2);

    // The invitation disappears immediately, but the confirmation is queued and leaves with the
    // next tick.
    m_book->AcceptInvitation("CR-bob");
    EXPECT_TRUE(m_book->GetInvitations().isEmpty());
    EXPECT_TRUE(Bodies("friendships/confirm").isEmpty());
    Tick();
    EXPECT_EQ(Bodies("friendships/confirm").size(), 1);
    // A missing contact would give the default record, which is pending. False therefore also
    // shows that CR-bob is in the book.
    EXPECT_FALSE(m_book->GetContactRecord("CR-bob").m_pending);
}

TEST_F(ContactBook, AfterClearNothingRuns)
{
    SignIn();
    // The calls up to Clear() put work into the add, accept, delayed and delete queues and set a
    // user nick, so that the zero total below means something.
    m_book->AddContactRecord("a@x", Record(0xa, "Ann"));
    m_book->AddContact("CR-bob");
    m_book->AcceptInvitation("CR-zed");
    m_book->AddContactDelayed("d@x");
    m_book->RemoveContact("a@x");
    m_book->SetUserNick(5, "x");
    m_book->Clear();
    EXPECT_EQ(m_book->GetQueueSizes().Total(), 0);
    EXPECT_TRUE(m_book->GetContacts().isEmpty());
    EXPECT_TRUE(m_book->GetUserNicks().isEmpty());
    EXPECT_FALSE(m_book->IsEnabled());
    // A disabled book still accepts the address. It stays queued through the 10 s tick, and
    // nothing reaches the back end.
    m_book->AddContact("CR-bob");
    Tick(10000);
    EXPECT_TRUE(m_peer.Requests("users/exists").isEmpty());
    EXPECT_EQ(m_book->GetQueueSizes().m_add, 1);
}

TEST_F(ContactBook, ConnectionLostSetsAcceptedContactsOffline)
{
    m_book->AddContactRecord("a@x", Record(0xa, "Ann"));
    m_book->AddContactRecord("p@x", Record(0xb, "Pat", true));
    m_book->AddContactRecord("o@x", Record(0xc, "Off"));
    // Brings Ann to status 3, which makes her the one contact that going offline can change.
    m_book->SetContactStatus(0xa, 3);
    m_gui.m_calls.clear();
    m_book->SetAllContactsOffline();
    // One message, for Ann going from 3 to 2. Off was at 2 already, and Pat is pending and keeps
    // status 4.
    EXPECT_EQ(Messages({40}), QStringList({"40 2 a@x"}));
    EXPECT_EQ(m_book->GetContactRecord("a@x").m_status, 2);
    EXPECT_EQ(m_book->GetContactStatus(0xb), 4) << "pending";
}
