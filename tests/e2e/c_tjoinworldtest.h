#pragma once
// The world of the join tests: the fake back end's sign-in world with room 7 reachable by
// code "C7" and by link, its session handed to the room-server peer (its channels, its AES
// key, the join tokens of ann and bob), and a HOME per account with network.conf, the stored
// credentials and the room's fixture package. Every wait is a bounded poll of a record, a
// log or a process end.
#include "c_tbackendpeer.h"
#include "c_troomserverpeer.h"
#include "c_ttempfoldertest.h"
#include "tchannels.h"
#include "tconffiles.h"
#include "tscriptbundles.h"
#include "tsigninworld.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>

#include <functional>

class C_TJoinWorldTest : public C_TTempFolderTest
{
protected:
    static constexpr quint64 kAnn = 0x1a2b;
    static constexpr quint64 kBob = 0x2c3d;
    // Sign-in, join and the start of the table on a loaded machine.
    static constexpr int kJoinMs = 120000;
    // Keep-alives come every 5000 ms, reports every 2000 ms.
    static constexpr int kMediaMs = 30000;

    static QString Key() { return QStringLiteral("4f1c9a7e2b6d3c8a0e5f7b9d1a3c5e70"); }
    static QString AnnToken() { return QStringLiteral("jt-ann-4f9c2e"); }
    static QString BobToken() { return QStringLiteral("jt-bob-81d07a"); }
    static QString Link() { return QStringLiteral("https://127.0.0.1/link/L7"); }
    static QString Package() { return QStringLiteral("Fixture"); }
    static QString Hex(quint64 id) { return QString::number(id, 16); }
    static QString Dec(quint64 id) { return QString::number(id); }
    static QList<int> MediaChannels() { return {TChannel::kAudio, TChannel::kVideo}; }
    static QList<int> AllChannels() { return {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile}; }

    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        ASSERT_TRUE(m_servers.Start({QStringLiteral("--key"), Key(), QStringLiteral("--frame-ms"), QStringLiteral("60"),
                                     QStringLiteral("--rtt-ms"), QStringLiteral("2500")}))
            << m_servers.ErrorText().toStdString();
        ASSERT_TRUE(m_backend.Start()) << m_backend.ErrorText().toStdString();
        ASSERT_FALSE(m_backend.UseDeploymentCopy().isEmpty());  // the programs inherit the setting
        ASSERT_TRUE(m_backend.SetWorld(TestSupport::SignInWorld()));
        const QJsonObject servers = C_TBackendPeer::Servers({{QStringLiteral("logical"), m_servers.Port(TChannel::kLogical)},
                                                             {QStringLiteral("audio"), m_servers.Port(TChannel::kAudio)},
                                                             {QStringLiteral("video"), m_servers.Port(TChannel::kVideo)},
                                                             {QStringLiteral("file"), m_servers.Port(TChannel::kFile)}});
        ASSERT_TRUE(m_backend.SetRoomFields(
            QStringLiteral("7"),
            {{"meeting_code", "C7"},
             {"package_key", Package()},
             {"cryptkey", Key()},
             {"session_key", "sk7"},
             {"join_tokens", QJsonObject{{"1a2b", AnnToken()}, {"2c3d", BobToken()}}},
             {"servers", servers}}));
        ASSERT_TRUE(m_backend.SetLinks({{Link(), "7"}}));
        // The start of "Main" removes the package bundles of "Packages/": the join fetches the
        // room's package again from the back end.
        QFile fixture(TestSupport::TestBundleDir() + Package() + QStringLiteral(".dat"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        ASSERT_TRUE(m_backend.StoreBundle(Package(), QStringLiteral("2.4.7"), fixture.readAll()));
        C_TRoomServerPeer::S_TPeerUser ann;
        ann.m_token = AnnToken();
        ann.m_id = kAnn;
        ann.m_name = QStringLiteral("ann");
        ann.m_contact = QStringLiteral("CR-ann");
        C_TRoomServerPeer::S_TPeerUser bob;
        bob.m_token = BobToken();
        bob.m_id = kBob;
        bob.m_name = QStringLiteral("bob");
        bob.m_contact = QStringLiteral("CR-bob");
        ASSERT_TRUE(m_servers.SetUsers({ann, bob}));
        ASSERT_TRUE(m_servers.SetRoomId(7));
        ASSERT_TRUE(m_servers.SetDescription({{"name", "Room 7"}}));
    }

    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    // A HOME (under the test's folder) for one account, with its stored credentials, the extra
    // numbered options ("40" -> "1" is "#40#" = "1") and the fixture package installed.
    QString PrepareHome(const QString& name, const QString& login, const QString& password,
                        const QList<QPair<int, QString>>& options = {})
    {
        const QString home = P(name);
        const QString data = home + QStringLiteral("/.local/share/Qellan/Qellan/");
        const QByteArray network =
            QJsonDocument(QJsonObject{{"hosts", QJsonArray{m_backend.Host()}}}).toJson(QJsonDocument::Compact);
        TestSupport::WriteFile(data + QStringLiteral("CustomConf/network.conf"), network);
        TestSupport::ConfEntries entries{{"Login", login}, {"Pswd", password}, {"#8#", "1"}};
        for (const auto& option : options) entries.append({QStringLiteral("#%1#").arg(option.first), option.second});
        EXPECT_TRUE(TestSupport::WriteConf(data + QStringLiteral("nolu.client.conf"), entries));
        QDir().mkpath(data + QStringLiteral("Packages"));
        QFile::remove(data + QStringLiteral("Packages/") + Package() + QStringLiteral(".dat"));
        EXPECT_TRUE(QFile::copy(TestSupport::TestBundleDir() + Package() + QStringLiteral(".dat"),
                                data + QStringLiteral("Packages/") + Package() + QStringLiteral(".dat")));
        return home;
    }

    // ---- the room-server peer's records --------------------------------------------------
    static QJsonObject Fields(const QJsonObject& record) { return record.value(QStringLiteral("fields")).toObject(); }
    static int Channel(const QJsonObject& record) { return record.value(QStringLiteral("channel")).toInt(); }

    // The frames of a type from a user's connections (by the login on them), with a match.
    QList<QJsonObject> FramesOf(quint64 user, int type, const std::function<bool(const QJsonObject&)>& match = {})
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_servers.Frames(type))
            if (r.value(QStringLiteral("user")).toString() == Dec(user) && (!match || match(r))) out << r;
        return out;
    }
    static QSet<int> Channels(const QList<QJsonObject>& records)
    {
        QSet<int> out;
        for (const QJsonObject& r : records) out.insert(Channel(r));
        return out;
    }
    static QSet<int> ChannelSet(const QList<int>& channels) { return QSet<int>(channels.begin(), channels.end()); }
    // SERVER_ASK_CONNECT carrying the join token, by channel.
    QSet<int> LoginChannels(const QString& token)
    {
        QSet<int> out;
        for (const QJsonObject& r : m_servers.Frames(42))
            if (Fields(r).value(QStringLiteral("m_tokenBO")).toString() == token) out.insert(Channel(r));
        return out;
    }
    // The keep-alive datagrams from the user on the channel that carry the session's id.
    QList<QJsonObject> SessionKeepAlives(quint64 user, int channel, quint64 sessionId)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_servers.KeepAlives(channel, user))
            if (C_TRoomServerPeer::RecordU64(Fields(r).value(QStringLiteral("session_id"))) == sessionId) out << r;
        return out;
    }
    // The UDP_ACK datagrams the peer sent to the user on the channel.
    int UdpAcks(quint64 user, int channel)
    {
        int n = 0;
        for (const QJsonObject& r : m_servers.Records())
            if (r.value(QStringLiteral("event")).toString() == QLatin1String("sent") && r.value(QStringLiteral("type")).toInt() == 201
                && r.value(QStringLiteral("udp")).toBool() && Channel(r) == channel
                && r.value(QStringLiteral("user")).toString() == Dec(user))
                ++n;
        return n;
    }
    // The RTCP_STAT from the reporting user's client about the source, on the channel.
    QList<QJsonObject> Reports(quint64 reporter, quint64 source, int channel)
    {
        return FramesOf(reporter, 131, [&](const QJsonObject& r) {
            return Channel(r) == channel && C_TRoomServerPeer::RecordU64(r.value(QStringLiteral("sender"))) == source;
        });
    }
    // Nineteen sound buffers from the source (sender and SSRC), sequence numbers 1-10 and
    // 12-20, counters 1-19, to the user on channel 1.
    int SendNineteen(quint64 to, quint64 source, bool udp)
    {
        C_TRoomServerPeer::S_TMediaSend media;
        media.m_user = to;
        media.m_channel = TChannel::kAudio;
        media.m_sender = source;
        for (int s = 1; s <= 20; ++s)
            if (s != 11) media.m_seqs << s;
        for (quint32 c = 1; c <= 19; ++c) media.m_counters << c;
        media.m_udp = udp;
        return m_servers.SendMedia(media);
    }
    // The peer's time of its last media command.
    double LastMediaSentTime()
    {
        double t = -1;
        for (const QJsonObject& r : m_servers.Records())
            if (r.value(QStringLiteral("event")).toString() == QLatin1String("media_sent")) t = r.value(QStringLiteral("t")).toDouble();
        return t;
    }

    // ---- the fake back end's records -----------------------------------------------------
    // "endpoint" or "endpoint id" of every request but the event-log posts, in order.
    QStringList BackendRequests()
    {
        QStringList out;
        for (const QJsonObject& r : m_backend.Record()) {
            const QString endpoint = r.value(QStringLiteral("endpoint")).toString();
            if (endpoint != QLatin1String("logs")) out << endpoint;
        }
        return out;
    }
    // "KEY=value" of the event-log posts of one account ("u1" ann, "u2" bob; empty: all).
    QStringList LogEntries(const QString& uid = QString()) { return m_backend.LogEntries(uid); }
    // The JSON bodies of one endpoint's requests.
    QList<QJsonObject> Bodies(const QString& endpoint)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : m_backend.Requests(endpoint)) out << r.value(QStringLiteral("json")).toObject();
        return out;
    }

    // ---- logs ----------------------------------------------------------------------------
    // Whether the lines appear in the log in that order (each after the one before).
    static ::testing::AssertionResult InOrder(const QString& log, const QStringList& lines)
    {
        int from = 0;
        for (const QString& line : lines) {
            const int at = log.indexOf(line, from);
            if (at < 0) return ::testing::AssertionFailure() << "\"" << line.toStdString() << "\" missing after offset " << from;
            from = at + line.size();
        }
        return ::testing::AssertionSuccess();
    }
    // The end of a log, for a failure message.
    static QString Tail(const QString& log) { return log.right(6000); }
    // A join driver's room (c_tjoindriverroom.h): the slot entry of a user id (hex), and
    // whether ann and bob are both in it (status 3).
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

    // No join token whole, no AES key and no account password.
    static ::testing::AssertionResult HoldsNoSecret(const QString& log)
    {
        for (const QString& secret : {AnnToken(), BobToken(), Key(), QStringLiteral("Secret12"), QStringLiteral("Secret34")})
            if (log.contains(secret)) return ::testing::AssertionFailure() << "the log holds " << secret.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Polls without an event loop of its own (the peers are other processes).
    static bool Eventually(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) return condition();
            QThread::msleep(50);
        }
        return true;
    }

    C_TRoomServerPeer m_servers;
    C_TBackendPeer m_backend;
};
