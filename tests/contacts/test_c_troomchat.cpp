// The room chat: "chat.txt" and the zone transcript of a saved table, ALL_CHAT at a table's
// start, and the replacement of the room chat.
#include "c_tcalltracerecorder.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_troomchat.h"
#include "c_tsynchchat.h"
#include "c_ttestclock.h"
#include "s_tallchat.h"
#include "tchattestsupport.h"
#include "tcontrollerreset.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ChatTest;

// Each test starts a real controller on a test clock and works on the room chat its chat manager
// holds. That chat is reached through Chat() at each use, because a load can replace the object; a
// pointer kept across a load may refer to the old one.
class RoomChat : public ::testing::Test
{
protected:
    RoomChat() { TestSupport::MarkHome(); }
    // The controller ends in the destructor's body, before the members go, so m_clock outlives the
    // controller that was started on it.
    ~RoomChat() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = StartController(*m_clock);
        m_chats = m_main->GetChatManager();
        // A null message gives a new, empty room chat, so no line from the start reaches a test.
        m_chats->LoadRoomChatFromServer(nullptr);
        m_folder = SaveFolder() + "table/";
        QDir().mkpath(m_folder);
        // Log lines and trace entries of the start are dropped here; the exact counts in the tests
        // would otherwise include them.
        TestLogLines::TakeLevelAndText();
        TestSupport::TraceClear();
    }
    C_TRoomChat* Chat() { return m_chats->GetRoomChat(); }
    // The time passed in is UTC. The expected texts show local time, five and a half hours ahead:
    // 04:30:02 is written as 10:00:02.
    void Line(quint64 sender, const QString& text, quint8 zone, int second)
    {
        Chat()->ReceiveMessage(sender, text, Utc(2026, 12, 16, 4, 30, second), zone);
    }
    // The order is the history's own, newest line first.
    QStringList Texts()
    {
        QStringList texts;
        for (const C_TChatLine& line : Chat()->GetHistory()->GetLines()) texts << line.m_text;
        return texts;
    }

    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    C_TChatManager* m_chats = nullptr;
    QString m_folder;
};

TEST_F(RoomChat, SaveWritesTheNewestThousandMessageLines)
{
    C_TChatHistory* history = Chat()->GetHistory();
    // Each line is prepended with a later time than the one before, so l1499 ends up at the front
    // as the newest.
    for (int i = 0; i < 1500; ++i) {
        // System lines among the newest thousand leave no empty entry.
        const int type = (i % 7 == 0) ? C_TChatLine::kMemberJoined : C_TChatLine::kMessage;
        history->Prepend(new C_TChatLine(type, 2, QString("l%1").arg(i), QDateTime::fromMSecsSinceEpoch(1000LL * i), 255));
    }
    ASSERT_TRUE(Write(m_folder + "chat.txt", "old"));
    // The hard link is a second name for the old file's data. Writing into chat.txt in place would
    // change what "linked" reads; replacing the file by a rename leaves it at "old".
    ASSERT_EQ(::link(QFile::encodeName(m_folder + "chat.txt").constData(), QFile::encodeName(m_folder + "linked").constData()), 0);

    EXPECT_TRUE(Chat()->Save(m_folder));

    const QByteArray bytes = Read(m_folder + "chat.txt");
    EXPECT_TRUE(bytes.startsWith("[\n{"));
    EXPECT_TRUE(bytes.endsWith("}\n]"));
    EXPECT_FALSE(bytes.contains(",\n,\n"));
    QJsonParseError error{};
    const QJsonArray array = QJsonDocument::fromJson(bytes, &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    QStringList expected;
    // The limit counts lines before system lines are left out. The newest thousand are 500 to
    // 1499; 143 of them are multiples of 7, so 857 entries are expected, not 1000.
    for (int i = 500; i < 1500; ++i)
        if (i % 7 != 0) expected << QString("l%1").arg(i);
    QStringList got;
    for (const QJsonValue& value : array) got << value.toObject().value("msg").toString();
    EXPECT_EQ(got, expected) << "oldest first";
    EXPECT_EQ(Read(m_folder + "linked"), "old") << "written beside, then renamed";
    EXPECT_EQ(TestSupport::TraceCount("C_TSaveManager::UpdateHashFile(" + m_folder + "chat.txt)"), 1);
}

TEST_F(RoomChat, SaveEdges)
{
    // A history holding just a system line still saves successfully, as an array with nothing
    // between its brackets.
    Chat()->GetHistory()->AddLine(C_TChatLine::kMemberJoined, 2, QString(), QDateTime());
    EXPECT_TRUE(Chat()->Save(m_folder));
    EXPECT_EQ(Read(m_folder + "chat.txt"), "[\n\n]");

    // The folder is never created, so the file cannot be opened. Save must then return false and
    // leave the hash entry alone, as there is no new file to hash.
    const QString missing = SaveFolder() + "missing/";
    EXPECT_FALSE(Chat()->Save(missing));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TRoomChat::Save() > cannot open " + missing + "chat.txt"));
    EXPECT_EQ(TestSupport::TraceCount("C_TSaveManager::UpdateHashFile(" + missing + "chat.txt)"), 0);
}

TEST_F(RoomChat, ZoneTranscript)
{
    // With no line to write, a zone save succeeds without creating a file.
    EXPECT_TRUE(Chat()->Save(m_folder, 2));
    EXPECT_FALSE(QFileInfo::exists(m_folder + "chatfilename.txt"));

    const quint64 a = 0xa1;
    const quint64 b = 0xb2;
    // Only a gets a nick; b stays unknown, which the second transcript shows as "Inconnu".
    m_main->GetContactManager()->SetUserNick(a, "Ann");
    Line(a, "x", 2, 0);
    Line(b, "y", 3, 1);
    Line(a, "z", 2, 2);
    EXPECT_TRUE(Chat()->Save(m_folder, 2));
    // The transcript runs oldest first and skips y of zone 3. No CR LF follows z, because z is
    // also the newest line of the whole history.
    EXPECT_EQ(Read(m_folder + "chatfilename.txt"), "2026.12.16 10:00:00 - Ann > x\r\n2026.12.16 10:00:02 - Ann > z");

    // The newest line in another zone: the file ends with CR LF; an unknown sender.
    Line(b, "w", 2, 3);
    // This line is not written, yet it changes the file: w is now the zone's last line but not the
    // history's, so its CR LF stays.
    Line(a, "v", 3, 4);
    EXPECT_TRUE(Chat()->Save(m_folder, 2));
    EXPECT_EQ(Read(m_folder + "chatfilename.txt"),
              "2026.12.16 10:00:00 - Ann > x\r\n2026.12.16 10:00:02 - Ann > z\r\n2026.12.16 10:00:03 - Inconnu > w\r\n");
}

TEST_F(RoomChat, LoadGivesTheHistoryAndTheBlob)
{
    // The second object names no zone, and its line must load like the others.
    const QByteArray file = "[\n" + Object("2026.12.16 10:00:00", "un", "a1", "2") + ",\n" +
                            Object("2026.12.16 10:00:01", "deux", "b2") + ",\n" +
                            Object("2026.12.16 10:00:02", "trois", "a1", "3") + "\n]";
    ASSERT_TRUE(Write(m_folder + "chat.txt", file));
    // The caller owns the returned message, hence the unique_ptr.
    std::unique_ptr<S_TMessage> message(m_chats->LoadRoomChatFromSave(m_folder));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetType(), S_TAllChat::kType);
    EXPECT_EQ(Texts(), QStringList({"trois", "deux", "un"}));
    const QByteArray blob = static_cast<S_TAllChat*>(message.get())->m_buff;
    EXPECT_TRUE(blob.startsWith(QByteArray("\x03\x00", 2)));
    // Two bytes of count, a 19-byte header for each of three entries, then the texts "un", "deux"
    // and "trois": 2 + 57 + 11 = 70.
    EXPECT_EQ(blob.size(), 2 + 19 * 3 + 2 + 4 + 5);
    C_TSynchChat synch;
    ASSERT_TRUE(synch.Deserialize(blob));
    // The blob keeps the file's order, oldest first, so entry 0 is "un". Its local 10:00:00 has
    // become 04:30:00 UTC in milliseconds.
    EXPECT_EQ(synch.GetEntries()[0].m_time, UtcMs(2026, 12, 16, 4, 30, 0));
    EXPECT_EQ(synch.GetEntries()[0].m_zone, 2);

    // No file, or no JSON: no message, an empty room chat.
    QFile::remove(m_folder + "chat.txt");
    // A failed load still empties the room chat; the three lines loaded above must not survive it.
    EXPECT_EQ(m_chats->LoadRoomChatFromSave(m_folder), nullptr);
    EXPECT_TRUE(Texts().isEmpty());
    ASSERT_TRUE(Write(m_folder + "chat.txt", "[{"));
    EXPECT_EQ(m_chats->LoadRoomChatFromSave(m_folder), nullptr);
}

TEST_F(RoomChat, LoadFromServerKeepsWhatWasReadBeforeAFault)
{
    S_TAllChat message;
    // One byte is too short for the two-byte count, so no entry can be read.
    message.m_buff = QByteArray(1, '\x02');
    EXPECT_FALSE(m_chats->LoadRoomChatFromServer(&message));
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        "ERROR C_TChatManager::LoadRoomChatFromServer() > deserialize format error"));

    C_TSynchChat two;
    two.Append({1, UtcMs(2026, 12, 16, 4, 0, 0), 255, "a"});
    two.Append({2, UtcMs(2026, 12, 16, 4, 0, 1), 4, "b"});
    message.m_buff = two.Serialize();
    // This raises the low byte of the count from 2 to 3 while the data still holds two entries.
    // The load reports failure at the third, but the two already read stay in the chat.
    message.m_buff[0] = 3;
    EXPECT_FALSE(m_chats->LoadRoomChatFromServer(&message));
    EXPECT_EQ(Texts(), QStringList({"b", "a"}));
    const C_TChatLine newest = Chat()->GetHistory()->GetLines().at(0);
    EXPECT_EQ(newest.m_senderId, 2u);
    EXPECT_EQ(newest.m_zone, 4);
    EXPECT_EQ(newest.m_time.toString("yyyy.MM.dd hh:mm:ss"), "2026.12.16 09:30:01") << "local time";

    // The errors of the two failed loads are taken out first, so the filter below sees only the
    // load of the valid empty blob.
    TestLogLines::TakeLevelAndText();
    message.m_buff = QByteArray("\x00\x00", 2);
    EXPECT_TRUE(m_chats->LoadRoomChatFromServer(&message));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().filter("ERROR").isEmpty());
}

// A room chat replaced while panels may hold it: it ends first and goes with the event loop.
TEST_F(RoomChat, AReplacedRoomChatEndsAndIsDeletedLater)
{
    m_main->SetInTable(true);
    // QPointer turns null when its object is deleted, which lets the test tell an ended chat from
    // a deleted one.
    QPointer<C_TRoomChat> first = Chat();
    int ended = 0;
    QObject::connect(first.data(), &C_TChatInstance::EndOfChat, [&] { ++ended; });
    QList<qint64> announced;
    QObject::connect(m_chats, &C_TChatManager::NewChat, [&](qint64 id, qint64, const QString&) { announced << id; });

    EXPECT_TRUE(m_chats->LoadRoomChatFromServer(nullptr));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(first->IsEnded());
    EXPECT_NE(Chat(), first.data());
    EXPECT_EQ(announced, QList<qint64>({0}));
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand. Until
    // then the old chat still exists, which is why IsEnded() could be called on it above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(RoomChat, LinesOfOtherZonesAreStoredWithoutNotice)
{
    C_TEventManager* events = m_main->GetEventManager();
    // Events posted before this point are skipped below by position, so only those of the three
    // lines are compared.
    const int before = events->GetPosted().size();
    int notices = 0;
    QObject::connect(Chat(), &C_TChatInstance::NewMessage, [&] { ++notices; });
    Line(2, "far", 4, 0);
    EXPECT_EQ(notices, 0);
    Line(2, "all", 255, 1);
    Line(2, "here", 1, 2);
    EXPECT_EQ(notices, 2) << "zone 255 and the action zone (1 before any zone change)";
    QList<int> codes;
    for (const TEvent& event : events->GetPosted().mid(before)) codes << event.m_type;
    EXPECT_EQ(codes, QList<int>({TScriptEvent::ChatRoomReceive, TScriptEvent::ChatRoomReceive}));
    // Notice and storage are separate: the line of zone 4 raised no signal and no script event,
    // yet it is in the history.
    EXPECT_EQ(Texts(), QStringList({"here", "all", "far"}));
}
