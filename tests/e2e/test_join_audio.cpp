// ctest: one process per case
// Real audio between two join drivers, each on a private sound server of its own, through the
// room-server peer with relay on: A's microphone plays 440 Hz bursts, the peer reads A's sound
// buffers, and B's speakers play them. Real time, every wait bounded.
#include "c_tjoinaudiotest.h"
#include "c_tjoindriverprocess.h"

#include <algorithm>

namespace {
class JoinAudio : public C_TJoinAudioTest
{
protected:
    // Starts a driver for an account on its own sound server.
    bool StartDriver(C_TJoinDriverProcess& driver, C_TPulseServer& server, const QString& name, const QString& login,
                     const QString& password, const QString& argument)
    {
        driver.SetEnvironment(QStringLiteral("PULSE_SERVER"), server.Address());
        return driver.Start(AudioHome(name, login, password), argument);
    }
};
}  // namespace

TEST_F(JoinAudio, ATonePlayedIntoOneMicrophoneIsHeardOnTheOthersSpeakers)
{
    C_TPulseServer serverA, serverB;
    ASSERT_TRUE(serverA.Start()) << serverA.Error().toStdString();
    ASSERT_TRUE(serverB.Start()) << serverB.Error().toStdString();
    ASSERT_TRUE(m_servers.SetRelay(true));
    C_TJoinDriverProcess a, b;
    ASSERT_TRUE(StartDriver(a, serverA, QStringLiteral("ann"), QStringLiteral("ann@example.test"),
                            QStringLiteral("Secret12"), QStringLiteral("Qellan://?code=C7")))
        << a.ErrorText().toStdString();
    ASSERT_TRUE(Eventually([&] { return Channels(FramesOf(kAnn, 118)) == ChannelSet(AllChannels()); }, kJoinMs))
        << Tail(a.ReadLog()).toStdString();
    ASSERT_TRUE(StartDriver(b, serverB, QStringLiteral("bob"), QStringLiteral("bob@example.test"),
                            QStringLiteral("Secret34"), QStringLiteral("Qellan://?link=") + Link()))
        << b.ErrorText().toStdString();
    for (C_TJoinDriverProcess* driver : {&a, &b})
        ASSERT_TRUE(Eventually([&] { return BothIn(driver->Room()); }, kJoinMs)) << Tail(driver->ReadLog()).toStdString();
    const int annSlot = Slot(a.Room(), Hex(kAnn)).value(QStringLiteral("slot")).toInt();
    for (C_TJoinDriverProcess* driver : {&a, &b}) {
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
    ASSERT_NO_FATAL_FAILURE(StartRecording(serverB, parec, heardPath));
    EXPECT_TRUE(FramesOf(kAnn, 170).isEmpty()) << "sound buffers before the microphone played";

    const std::vector<qint16> bursts = PulseTestAudio::Bursts(440);
    const QString file = serverA.Folder() + QStringLiteral("/bursts.wav");
    ASSERT_TRUE(PulseTestAudio::WriteWav(file, bursts));
    QProcess paplay;
    serverA.StartTool(paplay, QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("mic"), file});
    ASSERT_TRUE(paplay.waitForStarted(10000));
    // While A speaks, B's room marks A speaking.
    EXPECT_TRUE(Eventually(
        [&] { return Slot(b.Room(), Hex(kAnn)).value(QStringLiteral("speaking_since")).toDouble() > 0; }, kMediaMs))
        << AudioLines(a.ReadLog()) << "\n---\n" << AudioLines(b.ReadLog());
    ASSERT_TRUE(paplay.waitForFinished(30000));
    const qint64 after = QFileInfo(heardPath).size();
    // A second more of B's speakers: what the jitter buffer still held.
    ASSERT_TRUE(Eventually([&] { return QFileInfo(heardPath).size() >= after + 96000; }, kMediaMs));
    parec.terminate();
    parec.waitForFinished(5000);

    // The peer's records: A's sound buffers, in order, none missing or repeated.
    QList<QJsonObject> frames = FramesOf(kAnn, 170);
    ASSERT_GE(frames.size(), 100) << AudioLines(a.ReadLog());
    std::sort(frames.begin(), frames.end(), [](const QJsonObject& x, const QJsonObject& y) {
        return x.value(QStringLiteral("seq")).toInt() < y.value(QStringLiteral("seq")).toInt();
    });
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject& f = frames[i];
        ASSERT_EQ(f.value(QStringLiteral("payload_type")).toInt(), 1);
        ASSERT_EQ(f.value(QStringLiteral("ssrc")).toInt(), annSlot);
        ASSERT_EQ(f.value(QStringLiteral("seq")).toInt(), i) << "every sequence number once";
        if (i > 0) {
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
