// ctest: one process per case
// ctest: real-time audio
// Real audio between two join drivers, each on a private sound server of its own, through the
// room-server peer with relay on: A's microphone plays 440 Hz bursts, the peer reads A's sound
// buffers, and B's speakers play them. Real time, every wait bounded.
#include "c_tjoinaudiotest.h"
#include "c_tjoindriverprocess.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {
// Sets up one driver process per sound server. The tests start the sound servers and switch the
// relay on first, then StartAnnThenBob brings ann to the table before bob follows by link. What
// the tests learn comes from the drivers' own reports, from the frames recorded at the peer and
// from raw recordings of the speakers.
class JoinAudio : public C_TJoinAudioTest
{
protected:
    // Starts a driver for an account on its own sound server.
    bool StartDriver(C_TJoinDriverProcess& driver, C_TPulseServer& server, const QString& name, const QString& login,
                     const QString& password, const QString& argument)
    {
        // A process takes its environment at launch, so the server's address must be set before
        // Start. It ties this driver to its own sound server and keeps the clients from hearing
        // each other except through the room.
        driver.SetEnvironment(QStringLiteral("PULSE_SERVER"), server.Address());
        return driver.Start(AudioHome(name, login, password), argument);
    }
    // ann creates the session by code; once her table runs, bob joins it by link.
    void StartAnnThenBob(C_TJoinDriverProcess& a, C_TPulseServer& serverA, C_TJoinDriverProcess& b,
                         C_TPulseServer& serverB)
    {
        ASSERT_TRUE(StartDriver(a, serverA, QStringLiteral("ann"), QStringLiteral("ann@example.test"),
                                QStringLiteral("Secret12"), QStringLiteral("Qellan://?code=C7")))
            << a.ErrorText().toStdString();
        // Ann counts as ready when her recorded frames of type 118 cover exactly the set of
        // channels in AllChannels. Bob's start waits for that, because he joins a session that
        // must already be running.
        ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs))
            << Tail(a.ReadLog()).toStdString();
        ASSERT_TRUE(StartDriver(b, serverB, QStringLiteral("bob"), QStringLiteral("bob@example.test"),
                                QStringLiteral("Secret34"), QStringLiteral("Qellan://?link=") + Link()))
            << b.ErrorText().toStdString();
    }
};
}  // namespace

TEST_F(JoinAudio, ATonePlayedIntoOneMicrophoneIsHeardOnTheOthersSpeakers)
{
    // Locals are destroyed in reverse order, so with the servers declared first the drivers go
    // away before the sound servers they use.
    C_TPulseServer serverA, serverB;
    ASSERT_TRUE(serverA.Start()) << serverA.Error().toStdString();
    ASSERT_TRUE(serverB.Start()) << serverB.Error().toStdString();
    ASSERT_TRUE(m_servers.SetRelay(true));
    C_TJoinDriverProcess a, b;
    // A fatal assertion inside the helper returns only from the helper. The wrapper ends the test
    // as well, so that it does not go on with a driver that never started.
    ASSERT_NO_FATAL_FAILURE(StartAnnThenBob(a, serverA, b, serverB));
    for (C_TJoinDriverProcess* driver : {&a, &b})
        ASSERT_TRUE(Eventually([&] { return BothIn(driver->Room()); }, kJoinMs)) << Tail(driver->ReadLog()).toStdString();
    // The slot number found in A's room is used twice below: as an entry of B's mixer and as the
    // ssrc of the recorded sound buffers.
    const int annSlot = Slot(a.Room(), Hex(kAnn)).value(QStringLiteral("slot")).toInt();
    for (C_TJoinDriverProcess* driver : {&a, &b}) {
        // Declared outside the lambda so that a timeout prints the state seen at the last poll.
        QJsonObject audio;
        ASSERT_TRUE(Eventually(
            [&] {
                audio = driver->Audio();
                return audio.value(QStringLiteral("session_audio")).toBool() && audio.value(QStringLiteral("device")).toBool();
            },
            kMediaMs))
            << QJsonDocument(audio).toJson().toStdString() << Tail(driver->ReadLog()).toStdString();
    }
    EXPECT_TRUE(b.Audio().value(QStringLiteral("mixer")).toArray().contains(annSlot));

    // B's speakers are recorded from before the tone starts.
    const QString heardPath = serverB.Folder() + QStringLiteral("/heard.raw");
    QProcess parec;
    // The recorder must run before the first burst is played, or the start of the tone would be
    // missing from the file.
    ASSERT_NO_FATAL_FAILURE(StartRecording(serverB, parec, heardPath));
    EXPECT_TRUE(FramesOf(kAnn, 170).isEmpty()) << "sound buffers before the microphone played";

    const std::vector<qint16> bursts = JoinBursts(440);
    const QString file = serverA.Folder() + QStringLiteral("/bursts.wav");
    ASSERT_TRUE(PulseTestAudio::WriteWav(file, bursts));
    QProcess paplay;
    serverA.StartTool(paplay, QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), file});
    // Waits only for the player's start, since the speaking mark has to be seen while the tone is
    // still playing.
    ASSERT_TRUE(paplay.waitForStarted(10000));
    // While A speaks, B's room marks A speaking.
    EXPECT_TRUE(Eventually(
        [&] { return Slot(b.Room(), Hex(kAnn)).value(QStringLiteral("speaking_since")).toDouble() > 0; }, kMediaMs))
        << AudioLines(a.ReadLog()) << "\n---\n" << AudioLines(b.ReadLog());
    ASSERT_TRUE(paplay.waitForFinished(30000));
    // The size is taken after the player has exited, so the extra 96000 bytes (48000 samples of 16
    // bits) count from the end of the tone and not from the start of the recording.
    const qint64 after = QFileInfo(heardPath).size();
    // A second more of B's speakers: what the jitter buffer still held.
    ASSERT_TRUE(Eventually([&] { return QFileInfo(heardPath).size() >= after + 96000; }, kMediaMs));
    parec.terminate();
    // The recorder has to be gone before its file is read back, so that nothing is still being
    // written to it.
    parec.waitForFinished(5000);

    // The peer's records: A's sound buffers, in order, none missing or repeated.
    QList<QJsonObject> frames = FramesOf(kAnn, 170);
    // The lower bound also keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GE(frames.size(), 100) << AudioLines(a.ReadLog());
    // After sorting, the index is the expected sequence number, counted from 0. With 0, 1, 3 the
    // loop fails at index 2 on a gap; with 0, 1, 1 it fails there on a repeat.
    std::sort(frames.begin(), frames.end(), [](const QJsonObject& x, const QJsonObject& y) {
        return x.value(QStringLiteral("seq")).toInt() < y.value(QStringLiteral("seq")).toInt();
    });
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject& f = frames[i];
        ASSERT_EQ(f.value(QStringLiteral("payload_type")).toInt(), 1);
        ASSERT_EQ(f.value(QStringLiteral("ssrc")).toInt(), annSlot);
        ASSERT_EQ(f.value(QStringLiteral("seq")).toInt(), i) << "every sequence number once";
        if (i > 0) {
            // Neighbouring buffers must be exactly 960 apart. The first timestamp is free, which
            // is why the check starts at index 1.
            ASSERT_EQ(f.value(QStringLiteral("timestamp")).toDouble() - frames[i - 1].value(QStringLiteral("timestamp")).toDouble(),
                      960.0)
                << i;
        }
    }

    // B heard the bursts.
    ExpectBurstsHeard(PulseTestAudio::ReadRaw(heardPath), 440);
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

namespace {
// The same identity is written as the text 3e4f in the account's key and in the room's join
// tokens, so the three must change together.
constexpr quint64 kCid = 0x3e4f;

// A third client, cid, who joins by link like bob: an account of the back end, a join token
// of room 7 and a user of the room-server peer.
class JoinAudioThree : public JoinAudio
{
protected:
    // The back end's room and the peer's user list must hold the same token, so both take it from
    // here.
    static QString CidToken() { return QStringLiteral("jt-cid-5a6b"); }
    void SetUp() override
    {
        JoinAudio::SetUp();
        // A fatal failure in the base SetUp does not stop this one by itself; without the check
        // the code would go on with a world that is not up.
        if (HasFatalFailure()) return;
        QJsonArray accounts = m_backend.Control("GET", QStringLiteral("/world")).value(QStringLiteral("accounts")).toArray();
        ASSERT_EQ(accounts.size(), 2);
        // This is a copy of the second account: fields not overwritten below keep that account's
        // values, and the original entry stays as it was.
        QJsonObject cid = accounts[1].toObject();
        // Naming the pair type in the first entry fixes the element type of the list; the plain
        // braces after it convert to that type.
        for (const auto& field : {std::pair<const char*, const char*>{"email", "cid@example.test"}, {"password", "Secret56"},
                                  {"id", "u3"}, {"key", "3e4f"}, {"token", "tok-3"}, {"nickname", "cid"},
                                  {"firstname", "Cid"}, {"contact_room", "CR-cid"}, {"contact_token", "ctok-cid-2b7e"},
                                  {"contact_cryptkey", "ckey-cid-6f01"}})
            cid.insert(QLatin1String(field.first), QLatin1String(field.second));
        accounts.append(cid);
        // This call and the two below pass the complete set of three, ann and bob included, not
        // just the newcomer.
        ASSERT_TRUE(m_backend.SetWorld({{QStringLiteral("accounts"), accounts}}));
        ASSERT_TRUE(m_backend.SetRoomFields(
            QStringLiteral("7"),
            {{"join_tokens", QJsonObject{{"1a2b", AnnToken()}, {"2c3d", BobToken()}, {"3e4f", CidToken()}}}}));
        QList<C_TRoomServerPeer::S_TPeerUser> users;
        for (const auto& [token, id, name] : {std::tuple{AnnToken(), kAnn, QStringLiteral("ann")},
                                              std::tuple{BobToken(), kBob, QStringLiteral("bob")},
                                              std::tuple{CidToken(), kCid, QStringLiteral("cid")}}) {
            C_TRoomServerPeer::S_TPeerUser user;
            user.m_token = token;
            user.m_id = id;
            user.m_name = name;
            user.m_contact = QStringLiteral("CR-") + name;
            users << user;
        }
        ASSERT_TRUE(m_servers.SetUsers(users));
    }
    static bool AllIn(const QJsonObject& room)
    {
        // A slot without a status reads as 0, so a client that has not arrived counts as not in.
        for (const QString& id : {Hex(kAnn), Hex(kBob), Hex(kCid)})
            if (Slot(room, id).value(QStringLiteral("status")).toInt() != 3) return false;
        return true;
    }
};
}  // namespace

TEST_F(JoinAudioThree, TwoMicrophonesAreHeardMixedAndAMutedOneStops)
{
    C_TPulseServer serverA, serverB, serverC;
    for (C_TPulseServer* server : {&serverA, &serverB, &serverC}) ASSERT_TRUE(server->Start()) << server->Error().toStdString();
    ASSERT_TRUE(m_servers.SetRelay(true));
    C_TJoinDriverProcess a, b, c;
    ASSERT_NO_FATAL_FAILURE(StartAnnThenBob(a, serverA, b, serverB));
    ASSERT_TRUE(StartDriver(c, serverC, QStringLiteral("cid"), QStringLiteral("cid@example.test"),
                            QStringLiteral("Secret56"), QStringLiteral("Qellan://?link=") + Link()));
    for (C_TJoinDriverProcess* driver : {&a, &b, &c}) {
        ASSERT_TRUE(Eventually([&] { return AllIn(driver->Room()); }, kJoinMs)) << Tail(driver->ReadLog()).toStdString();
        ASSERT_TRUE(Eventually([&] { return driver->Audio().value(QStringLiteral("session_audio")).toBool(); }, kMediaMs));
    }

    // A and C speak at once; B and A listen. A starved machine drops sound the mix never
    // got: the round is heard again, up to five times (two cores running three clients and
    // their servers starve now and then), and the last one is judged.
    using namespace PulseTestAudio;
    const QString low = serverA.Folder() + QStringLiteral("/bursts-440.wav");
    const QString high = serverC.Folder() + QStringLiteral("/bursts-1000.wav");
    ASSERT_TRUE(WriteWav(low, JoinBursts(440)));
    ASSERT_TRUE(WriteWav(high, JoinBursts(1000)));
    // Kept outside the loop because the checks after it judge whatever the last round left here.
    std::vector<qint16> mixed, atA;
    // Decides only whether to play another round and reports no failure. Its bounds repeat those
    // of the expectations after the loop and must change with them. A's recording has no part in
    // the decision.
    const auto levelsHold = [&] {
        for (double hz : {440.0, 1000.0}) {
            // The level is relative to the reference bursts: half their power is about -3 dB and
            // passes, a quarter is about -6 dB and fails.
            const double level = Db(BlockPowerAt(mixed, hz) / BlockPowerAt(ReferenceBursts(hz), hz));
            if (level < -4.0 || level > 1.0) return false;
        }
        // The two bands together must hold 95 percent of the sound: shares of 0.60 and 0.36 pass,
        // 0.60 and 0.34 do not. This catches noise that the level check alone would let through.
        return ShareBetween(mixed, 400, 480) + ShareBetween(mixed, 960, 1040) >= 0.95;
    };
    for (int round = 0; round < 5; ++round) {
        // Each round records to files of its own, so the sizes and samples of an earlier round
        // cannot leak into this one.
        const QString heardByB = serverB.Folder() + QStringLiteral("/heard-%1.raw").arg(round);
        const QString heardByA = serverA.Folder() + QStringLiteral("/heard-%1.raw").arg(round);
        QProcess parecB, parecA;
        ASSERT_NO_FATAL_FAILURE(StartRecording(serverB, parecB, heardByB));
        ASSERT_NO_FATAL_FAILURE(StartRecording(serverA, parecA, heardByA));
        QProcess playA, playC;
        serverA.StartTool(playA, QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), low});
        serverC.StartTool(playC, QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), high});
        // Both players are already running, so waiting for one after the other does not keep the
        // tones from overlapping.
        ASSERT_TRUE(playA.waitForFinished(30000) && playC.waitForFinished(30000));
        const qint64 afterB = QFileInfo(heardByB).size(), afterA = QFileInfo(heardByA).size();
        ASSERT_TRUE(Eventually(
            [&] { return QFileInfo(heardByB).size() >= afterB + 96000 && QFileInfo(heardByA).size() >= afterA + 96000; },
            kMediaMs));
        for (QProcess* p : {&parecA, &parecB}) {
            p->terminate();
            p->waitForFinished(5000);
        }
        mixed = Loudest(ReadRaw(heardByB), 2000);
        atA = Loudest(ReadRaw(heardByA), 2000);
        if (levelsHold()) break;
    }
    for (double hz : {440.0, 1000.0}) {
        const double level = Db(BlockPowerAt(mixed, hz) / BlockPowerAt(ReferenceBursts(hz), hz));
        EXPECT_GE(level, -4.0) << hz << " Hz " << BlockLevels(mixed);
        EXPECT_LE(level, 1.0) << hz << " Hz";
    }
    EXPECT_GE(ShareBetween(mixed, 400, 480) + ShareBetween(mixed, 960, 1040), 0.95);
    // 30 dB means a thousand times the power. The floor of 1e-9 avoids a division by zero when A's
    // recording holds no 440 Hz at all.
    EXPECT_GE(Db(BlockPowerAt(atA, 1000) / std::max(BlockPowerAt(atA, 440), 1e-9)), 30.0) << "A hears C, not itself";

    // C mutes while it speaks: at most two more of its sound buffers follow.
    QProcess again;
    serverC.StartTool(again, QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), high});
    // The counter still includes the earlier rounds, so progress is measured from here: from 400,
    // the wait ends at 450. That proves C was sending before it is muted.
    const double before = c.Audio().value(QStringLiteral("sent")).toDouble();
    ASSERT_TRUE(Eventually([&] { return c.Audio().value(QStringLiteral("sent")).toDouble() >= before + 50; }, kMediaMs));
    ASSERT_TRUE(c.Command(QStringLiteral("mic 0")).m_ok);
    const double atMute = c.Audio().value(QStringLiteral("sent")).toDouble();
    // The tone plays on to its end after the mute, so a microphone still open would push the count
    // well past the two buffers allowed.
    ASSERT_TRUE(again.waitForFinished(30000));
    const double total = c.Audio().value(QStringLiteral("sent")).toDouble();
    EXPECT_LE(total, atMute + 2);
    // Both numbers cover the whole test, so every buffer C sent must be on record. The check polls
    // because the last ones may still be on their way.
    EXPECT_TRUE(Eventually([&] { return FramesOf(kCid, 170).size() == int(total); }, kMediaMs))
        << FramesOf(kCid, 170).size() << " recorded, " << total << " sent";
    for (C_TJoinDriverProcess* driver : {&a, &b, &c}) EXPECT_EQ(driver->Quit(), 0);
}
