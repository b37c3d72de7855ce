// ctest: one process per case
// ctest: cost 10
// Two join drivers, ann and bob, mutual contacts, with the room-server peer's contact mode as
// their contact server: both log in to it with their contact tokens, ann's private line
// reaches bob alone through it, and each keeps the line in its month file.
#include "c_tjoindriverprocess.h"
#include "c_tjoinworldtest.h"
#include "c_tprogramrunner.h"
#include "c_troomserverpeer.h"
#include "tcontactworld.h"

#include <QDate>
#include <QRegularExpression>

#include <csignal>

namespace {

class JoinContacts : public C_TJoinWorldTest
{
protected:
    void SetUp() override
    {
        C_TJoinWorldTest::SetUp();
        ASSERT_TRUE(m_contacts.Start({"--contact", "--key", TestSupport::kContactKey, "--rtt-ms", "2500"}))
            << m_contacts.ErrorText().toStdString();
        ASSERT_TRUE(TestSupport::UseContactWorld(m_backend, m_contacts.Ports(5), TestSupport::kContactKey, Lists()));
    }
    virtual TestSupport::E_ContactLists Lists() const { return TestSupport::E_ContactLists::Mutual; }
    QList<QJsonObject> ContactFrames(int type, quint64 sender)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_contacts.Frames(type, 5))
            if (r.value(QStringLiteral("sender")).toString() == Dec(sender)) out << r;
        return out;
    }
    static QString MonthFile(const C_TJoinDriverProcess& driver, quint64 contact)
    {
        const QDate today = QDate::currentDate();
        return driver.UserDataFolder() + QStringLiteral("Save/%1/%2/chat_%3.txt")
                                             .arg(today.year())
                                             .arg(today.month(), 2, 10, QLatin1Char('0'))
                                             .arg(contact, 0, 16);
    }
    static QByteArray Read(const QString& path) { return TestSupport::ReadFile(path); }

    C_TRoomServerPeer m_contacts;
};

TEST_F(JoinContacts, APrivateLineReachesTheOtherClientThroughTheContactServer)
{
    C_TJoinDriverProcess a;
    C_TJoinDriverProcess b;
    ASSERT_TRUE(a.Start(PrepareHome("ann", "ann@example.test", "Secret12"), QStringLiteral("Qellan://?code=C7")))
        << a.ErrorText().toStdString();
    ASSERT_TRUE(b.Start(PrepareHome("bob", "bob@example.test", "Secret34"), QStringLiteral("Qellan://?link=") + Link()))
        << b.ErrorText().toStdString();

    // Each logs in with its contact token, plain, then speaks AES with its own id.
    for (const auto& who : {std::make_pair(kAnn, QStringLiteral("ctok-ann-5f1e")), std::make_pair(kBob, QStringLiteral("ctok-bob-9a0c"))}) {
        ASSERT_TRUE(Eventually([&] { return !ContactFrames(13, who.first).isEmpty(); }, kJoinMs))
            << Tail(a.ReadLog()).toStdString() << Tail(b.ReadLog()).toStdString();
        bool loggedIn = false;
        for (const QJsonObject& r : m_contacts.Frames(42, 5))
            if (Fields(r).value(QStringLiteral("m_tokenBO")).toString() == who.second) loggedIn = !r.value("aes").toBool();
        EXPECT_TRUE(loggedIn) << who.second.toStdString();
        for (const QJsonObject& r : ContactFrames(13, who.first)) EXPECT_TRUE(r.value("aes").toBool());
    }

    const C_TJoinDriverProcess::S_TAnswer sent = a.Command(QStringLiteral("chat 2c3d salut"));
    ASSERT_TRUE(sent.m_ok) << sent.m_line.toStdString();
    ASSERT_TRUE(Eventually([&] { return b.Command(QStringLiteral("chats")).m_text.contains("salut"); }, kJoinMs))
        << b.Command(QStringLiteral("chats")).m_line.toStdString();
    const QList<QJsonObject> lines = ContactFrames(14, kAnn);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(Fields(lines[0]).value("text").toString(), "salut");
    EXPECT_EQ(Fields(lines[0]).value("action").toInt(), 0);
    EXPECT_EQ(Fields(lines[0]).value("members").toArray(), (QJsonArray{Dec(kAnn), Dec(kBob)}));
    for (const QJsonObject& r : m_contacts.Records())
        EXPECT_NE(r.value("event").toString(), QStringLiteral("wrong_sender")) << QJsonDocument(r).toJson().toStdString();

    // Both month files hold the line, bob's named for ann and ann's for bob.
    ASSERT_TRUE(Eventually([&] { return Read(MonthFile(b, kAnn)).contains("\"salut\""); }, kJoinMs));
    EXPECT_TRUE(Read(MonthFile(a, kBob)).contains("\"salut\""));
    for (const QString& path : {MonthFile(a, kBob), MonthFile(b, kAnn)}) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(Read(path), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
        EXPECT_EQ(document.array().size(), 1) << path.toStdString();
    }

    // Bob ends and starts again: his month file is read back and the next line appended.
    EXPECT_EQ(b.Quit(), 0);
    const int bobStatuses = ContactFrames(13, kBob).size();
    C_TJoinDriverProcess again;
    ASSERT_TRUE(again.Start(P("bob"), QStringLiteral("Qellan://?link=") + Link())) << again.ErrorText().toStdString();
    ASSERT_TRUE(Eventually([&] { return ContactFrames(13, kBob).size() > bobStatuses; }, kJoinMs))
        << Tail(again.ReadLog()).toStdString();
    const C_TJoinDriverProcess::S_TAnswer second = a.Command(QStringLiteral("chat 2c3d merci"));
    ASSERT_TRUE(second.m_ok) << second.m_line.toStdString();
    ASSERT_TRUE(Eventually([&] { return Read(MonthFile(again, kAnn)).contains("\"merci\""); }, kJoinMs));
    for (const QString& path : {MonthFile(a, kBob), MonthFile(again, kAnn)}) {
        const QJsonArray array = QJsonDocument::fromJson(Read(path)).array();
        QStringList texts;
        for (const QJsonValue& value : array) texts << value.toObject().value("msg").toString();
        EXPECT_EQ(texts, QStringList({"salut", "merci"})) << path.toStdString();
    }
    EXPECT_TRUE(again.Command(QStringLiteral("chats")).m_text.contains("salut")) << "the history was read back";

    EXPECT_EQ(again.Quit(), 0);
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_TRUE(HoldsNoSecret(a.ReadLog()));
    EXPECT_TRUE(HoldsNoSecret(again.ReadLog()));
    EXPECT_FALSE(a.ReadLog().contains(TestSupport::kContactKey));
}

// Bob as the real program, signed in from his stored credentials; ann as the join driver.
// Bob's month file survives his SIGTERM and restart, and his log keeps the contact token
// and the server's key out.
TEST_F(JoinContacts, TheRealProgramKeepsAPrivateLineAcrossARestart)
{
    C_TJoinDriverProcess a;
    ASSERT_TRUE(a.Start(PrepareHome("ann", "ann@example.test", "Secret12"), QStringLiteral("Qellan://?code=C7")))
        << a.ErrorText().toStdString();
    C_TProgramRunner bob(PrepareHome("bob", "bob@example.test", "Secret34"));
    const auto context = [&] { return (Tail(bob.ReadLog()) + QStringLiteral("\n") + Tail(a.ReadLog())).toStdString(); };
    const QString link = QStringLiteral("Qellan://?link=") + Link();
    const int first = bob.Start({link});

    // Each logs in plain with its contact token, then sends its status and keeps the link
    // alive, encrypted, under its own id.
    for (const auto& who : {std::make_pair(kAnn, QStringLiteral("ctok-ann-5f1e")), std::make_pair(kBob, QStringLiteral("ctok-bob-9a0c"))}) {
        ASSERT_TRUE(Eventually([&] { return !ContactFrames(13, who.first).isEmpty(); }, kJoinMs)) << context();
        bool plainLogin = false;
        for (const QJsonObject& r : m_contacts.Frames(42, 5))
            if (Fields(r).value(QStringLiteral("m_tokenBO")).toString() == who.second) plainLogin = !r.value("aes").toBool();
        EXPECT_TRUE(plainLogin) << who.second.toStdString();
        bool online = false;
        for (const QJsonObject& r : ContactFrames(13, who.first)) {
            EXPECT_TRUE(r.value("aes").toBool());
            online = online || Fields(r).value("status").toInt() == 1;
        }
        EXPECT_TRUE(online) << Dec(who.first).toStdString();
    }
    // Ann's client sees bob online before it writes to him.
    ASSERT_TRUE(Eventually(
        [&] {
            const QJsonObject book = QJsonDocument::fromJson(a.Command(QStringLiteral("contacts")).m_text.toUtf8()).object();
            return book.value(QStringLiteral("CR-bob")).toObject().value(QStringLiteral("status")).toInt() == 1;
        },
        kJoinMs))
        << a.Command(QStringLiteral("contacts")).m_line.toStdString();

    ASSERT_TRUE(a.Command(QStringLiteral("chat 2c3d salut")).m_ok);
    const QString bobFile = bob.UserDataFolder() + MonthFile(a, kAnn).section(QStringLiteral("/Qellan/Qellan/"), 1);
    ASSERT_TRUE(Eventually([&] { return Read(bobFile).contains("\"salut\""); }, kJoinMs)) << bobFile.toStdString() << context();
    const QList<QJsonObject> lines = ContactFrames(14, kAnn);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(Fields(lines[0]).value("text").toString(), "salut");
    EXPECT_EQ(Fields(lines[0]).value("members").toArray(), (QJsonArray{Dec(kAnn), Dec(kBob)}));
    for (const QJsonObject& r : m_contacts.Records()) {
        EXPECT_NE(r.value("event").toString(), QStringLiteral("wrong_sender")) << QJsonDocument(r).toJson().toStdString();
        EXPECT_NE(r.value("event").toString(), QStringLiteral("undeliverable")) << QJsonDocument(r).toJson().toStdString();
    }
    // The line as it is kept: one object in an array, its time in the local form.
    const QJsonArray kept = QJsonDocument::fromJson(Read(bobFile)).array();
    ASSERT_EQ(kept.size(), 1) << Read(bobFile).toStdString();
    EXPECT_EQ(kept[0].toObject().value("uid").toString(), "1a2b");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(kept[0].toObject().value("time").toString())
                    .hasMatch());
    EXPECT_TRUE(Read(MonthFile(a, kBob)).contains("\"salut\""));

    // SIGTERM ends bob cleanly; started again he reads the month file back and appends.
    const auto closes = [&] {
        const QList<QJsonObject> records = m_contacts.Records();
        return std::count_if(records.cbegin(), records.cend(), [](const QJsonObject& r) { return r.value("event").toString() == "close"; });
    };
    const auto closesBefore = closes();
    ASSERT_EQ(bob.Signal(first, SIGTERM), 0) << context();
    ASSERT_TRUE(Eventually([&] { return closes() > closesBefore; }, kJoinMs))
        << "the peer saw no close";
    const int bobStatuses = ContactFrames(13, kBob).size();
    const int second = bob.Start({link});
    ASSERT_TRUE(Eventually([&] { return ContactFrames(13, kBob).size() > bobStatuses; }, kJoinMs)) << context();
    ASSERT_TRUE(a.Command(QStringLiteral("chat 2c3d merci")).m_ok);
    ASSERT_TRUE(Eventually([&] { return Read(bobFile).contains("\"merci\""); }, kJoinMs)) << context();
    for (const QString& path : {MonthFile(a, kBob), bobFile}) {
        QJsonParseError error{};
        const QJsonArray array = QJsonDocument::fromJson(Read(path), &error).array();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
        QStringList texts;
        for (const QJsonValue& value : array) texts << value.toObject().value("msg").toString();
        EXPECT_EQ(texts, QStringList({"salut", "merci"})) << path.toStdString();
    }

    EXPECT_EQ(bob.Signal(second, SIGTERM), 0) << context();
    EXPECT_EQ(a.Quit(), 0);
    const QString log = bob.ReadLog();
    EXPECT_TRUE(HoldsNoSecret(log));
    for (const QString& secret : {QStringLiteral("ctok-bob-9a0c"), QStringLiteral("ctok-ann-5f1e"), TestSupport::kContactKey})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

// Neither in the other's list: ann's request reaches bob as ADD_CONTACT, bob answers with his
// own request 5000 ms later, and the exchange settles with each in the other's book, not
// pending.
class JoinContactsStrangers : public JoinContacts
{
protected:
    TestSupport::E_ContactLists Lists() const override { return TestSupport::E_ContactLists::None; }
};

TEST_F(JoinContactsStrangers, AFriendshipRequestSettlesWithBothBooks)
{
    C_TJoinDriverProcess a;
    C_TJoinDriverProcess b;
    ASSERT_TRUE(a.Start(PrepareHome("ann", "ann@example.test", "Secret12"), QStringLiteral("Qellan://?code=C7")))
        << a.ErrorText().toStdString();
    ASSERT_TRUE(b.Start(PrepareHome("bob", "bob@example.test", "Secret34"), QStringLiteral("Qellan://?link=") + Link()))
        << b.ErrorText().toStdString();
    for (quint64 user : {kAnn, kBob})
        ASSERT_TRUE(Eventually([&] { return !ContactFrames(13, user).isEmpty(); }, kJoinMs));

    ASSERT_TRUE(a.Command(QStringLiteral("add CR-bob")).m_ok);
    ASSERT_TRUE(Eventually([&] { return !ContactFrames(11, kAnn).isEmpty(); }, kJoinMs)) << Tail(a.ReadLog()).toStdString();
    const QJsonObject first = Fields(ContactFrames(11, kAnn).first());
    EXPECT_EQ(first.value("text").toString(), "CR-ann");
    EXPECT_TRUE(first.value("pending").toBool());

    const auto settled = [](C_TJoinDriverProcess& driver, const QString& other) {
        const QJsonObject book = QJsonDocument::fromJson(driver.Command(QStringLiteral("contacts")).m_text.toUtf8()).object();
        return book.contains(other) && !book.value(other).toObject().value("pending").toBool();
    };
    ASSERT_TRUE(Eventually([&] { return settled(a, "CR-bob") && settled(b, "CR-ann"); }, kJoinMs))
        << a.Command(QStringLiteral("contacts")).m_line.toStdString() << b.Command(QStringLiteral("contacts")).m_line.toStdString();
    // Bob's request, with autoconfirm, came from the delayed queue.
    bool autoconfirmed = false;
    for (const QJsonObject& request : m_backend.Requests(QStringLiteral("friendships/add")))
        if (request.value("json").toObject().value("email").toString() == "CR-ann")
            autoconfirmed = request.value("json").toObject().value("autoconfirm").toString() == "true";
    EXPECT_TRUE(autoconfirmed);
    // The announcements' echoes end. In a round each client sends the other a chat line and
    // waits until the other has it, so each has read every frame sent to it before the round;
    // a round that leaves both with nothing to send and the count where the round before left
    // it ends the exchange, and one round more finds the count unchanged.
    int round = 0;
    const auto countAfterARound = [&]() -> int {
        ++round;
        for (C_TJoinDriverProcess* from : {&a, &b}) {
            C_TJoinDriverProcess& to = from == &a ? b : a;
            const QString mark = QStringLiteral("mark-%1-%2").arg(from == &a ? "a" : "b").arg(round);
            if (!from->Command(QStringLiteral("chat %1 %2").arg(from == &a ? "2c3d" : "1a2b", mark)).m_ok) return -1;
            const QString seen = QStringLiteral("\"text\":\"%1\"").arg(mark);
            if (!C_TJoinDriverProcess::WaitUntil([&] { return to.Command(QStringLiteral("chats")).m_text.contains(seen); }, kJoinMs))
                return -1;
            if (to.Command(QStringLiteral("queues")).m_text != QLatin1String("0 0")) return -2;
        }
        return m_contacts.Frames(11, 5).size();
    };
    int adds = -1;
    ASSERT_TRUE(Eventually(
        [&] {
            const int now = countAfterARound();
            const bool settled = now >= 0 && now == adds;
            adds = now;
            return settled || now == -1;  // a lost mark: the assertion below says so
        },
        kJoinMs))
        << "the clients never both had nothing left to send";
    ASSERT_NE(adds, -1) << "a chat line of a round did not arrive" << Tail(a.ReadLog()).toStdString();
    EXPECT_EQ(countAfterARound(), adds) << "ADD_CONTACT keeps going";
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

}  // namespace
