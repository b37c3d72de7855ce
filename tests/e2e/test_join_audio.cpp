// ctest: one process per case
// Real audio between two join drivers, each on a private sound server of its own, through the
// room-server peer with relay on: A's microphone plays 440 Hz bursts, the peer reads A's sound
// buffers, and B's speakers play them. Real time, every wait bounded.
#include "c_tjoindriverprocess.h"
#include "c_tjoinworldtest.h"
#include "c_tpulseserver.h"

#include <algorithm>

namespace {
using namespace PulseTestAudio;

class JoinAudio : public C_TJoinWorldTest
{
protected:
    static QJsonObject Slot(const QJsonObject& room, const QString& idHex)
    {
        for (const QJsonValue& v : room.value(QStringLiteral("slots")).toArray())
            if (v.toObject().value(QStringLiteral("id")).toString() == idHex) return v.toObject();
        return QJsonObject();
    }
    static bool BothIn(const QJsonObject& room)
    {
        for (const QString& id : {Hex(kAnn), Hex(kBob)})
            if (Slot(room, id).value(QStringLiteral("status")).toInt() != 3) return false;
        return true;
    }
    // The loudest window of the recording, of ms milliseconds.
    static std::vector<qint16> Loudest(const std::vector<qint16>& samples, int ms)
    {
        const size_t span = size_t(48 * ms);
        if (samples.size() <= span) return samples;
        std::vector<double> prefix(samples.size() + 1, 0.0);
        for (size_t i = 0; i < samples.size(); ++i) prefix[i + 1] = prefix[i] + double(samples[i]) * samples[i];
        size_t best = 0;
        for (size_t at = 0; at + span <= samples.size(); at += 480)
            if (prefix[at + span] - prefix[at] > prefix[best + span] - prefix[best]) best = at;
        return std::vector<qint16>(samples.begin() + std::ptrdiff_t(best), samples.begin() + std::ptrdiff_t(best + span));
    }
    // The audio lines of a driver's log, for a failure's message.
    static std::string AudioLines(const QString& log)
    {
        QStringList out;
        for (const QString& line : log.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("Micro")) || line.contains(QLatin1String("Speaker")) ||
                line.contains(QLatin1String("C_TWRTCAudioImpl")) || line.contains(QLatin1String("C_TPulseAudioDevice")) ||
                line.contains(QLatin1String("Device : ")) || line.contains(QLatin1String("C_TAudio")))
                out << line;
        return out.join(QLatin1Char('\n')).right(6000).toStdString();
    }
    // Starts a driver for an account on its own sound server.
    bool StartDriver(C_TJoinDriverProcess& driver, C_TPulseServer& server, const QString& name, const QString& login,
                     const QString& password, const QString& argument)
    {
        // Recording device 1: "Monitor of Microphone", where the test plays.
        const QString home = PrepareHome(name, login, password,
                                         {{2, QStringLiteral("99")}, {4, QStringLiteral("99")}, {12, QStringLiteral("1")}});
        driver.SetEnvironment(QStringLiteral("PULSE_SERVER"), server.Address());
        return driver.Start(home, argument);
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
    parec.setStandardOutputFile(heardPath);
    serverB.StartTool(parec, QStringLiteral("parec"),
                      {QStringLiteral("-d"), QStringLiteral("spk.monitor"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                       QStringLiteral("--latency-msec=10")});
    ASSERT_TRUE(parec.waitForStarted(10000));
    ASSERT_TRUE(Eventually([&] { return QFileInfo(heardPath).size() > 0; }, kMediaMs));
    EXPECT_TRUE(FramesOf(kAnn, 170).isEmpty()) << "sound buffers before the microphone played";

    const std::vector<qint16> bursts = Bursts(440);
    const QString file = serverA.Folder() + QStringLiteral("/bursts.wav");
    ASSERT_TRUE(WriteWav(file, bursts));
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
    ASSERT_GE(frames.size(), 100) << Tail(a.ReadLog()).toStdString();
    std::sort(frames.begin(), frames.end(), [](const QJsonObject& x, const QJsonObject& y) {
        return x.value(QStringLiteral("seq")).toInt() < y.value(QStringLiteral("seq")).toInt();
    });
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject& f = frames[i];
        ASSERT_EQ(f.value(QStringLiteral("payload_type")).toInt(), 1);
        ASSERT_EQ(f.value(QStringLiteral("ssrc")).toInt(), annSlot);
        ASSERT_EQ(f.value(QStringLiteral("seq")).toInt(), i) << "every sequence number once";
        if (i > 0)
            ASSERT_EQ(f.value(QStringLiteral("timestamp")).toDouble() - frames[i - 1].value(QStringLiteral("timestamp")).toDouble(),
                      960.0)
                << i;
    }

    // B heard the bursts: over its loudest 2 s, the tone, alone, at the file's level.
    const std::vector<qint16> heard = Loudest(ReadRaw(heardPath), 2000);
    ASSERT_EQ(heard.size(), size_t(96000));
    EXPECT_NEAR(PeakBetween(heard, 100, 2000), 440, 2);
    EXPECT_GE(ShareBetween(heard, 400, 480), 0.95);
    const std::vector<qint16> fileBursts(bursts.begin() + 3 * 48000, bursts.begin() + 5 * 48000);
    const double level = Db(PowerAt(heard, 440) / PowerAt(fileBursts, 440));
    EXPECT_GE(level, -4.0);
    EXPECT_LE(level, 1.0);
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}
