// The helper program alone, on a hand-over store the test writes: the fake back end directly,
// through the proxy peer in both modes (with the credentials it requires), through a dead
// proxy, and with hand-overs that cannot be used.
#include "c_tbackendpeer.h"
#include "c_tscriptedhelperprogram.h"
#include "testsupport.h"
#include "tpeerprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The two umlauts take two bytes each in UTF-8, so a wrong text encoding on the way to the proxy
// would change the password and its check would fail.
const QString kPassword = QString::fromUtf8("pässwörd");

// Listening without a port number lets the system pick a free one, which nothing listens on after
// the return.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();  // closed once the server goes
}

// The proxy peer (tests/peers/proxy.py) and its record.
class C_TProxyPeerProcess
{
public:
    // Closes the peer's input and gives it five seconds to end by itself before it is killed. The
    // second wait collects a killed process and returns at once for one that has ended. All this
    // runs before the members go, so the peer is gone when its directory is removed.
    ~C_TProxyPeerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000)) m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The peer reports its ports in proxy.json within its own directory. A file that is not valid
    // JSON reads as an empty object, which leaves the port 0 and makes the start fail.
    bool Start(const QStringList& arguments)
    {
        QString error;
        if (!TPeerProcess::StartPeer(m_process, QStringLiteral("proxy"), QStringList{"--dir", m_dir.path()} + arguments,
                                     10000, error))
            return false;
        const QString json = m_dir.path() + "/proxy.json";
        // The file can exist before its content is written, so its size is checked too.
        if (!C_TBackendPeer::WaitUntil([&] { return QFile::exists(json) && QFileInfo(json).size() > 0; }, 15000))
            return false;
        QFile file(json);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
        m_port = static_cast<quint16>(info.value("port").toInt());
        m_control = static_cast<quint16>(info.value("control_port").toInt());
        return m_port != 0;
    }

    quint16 Port() const { return m_port; }

    // Asks the control port for the record while the peer still runs. The request bypasses any
    // application proxy. A request that fails or times out gives an empty array, which the callers
    // see as targets not reached.
    QJsonArray Tunnels()
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkReply* reply =
            manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/record").arg(m_control))));
        C_TBackendPeer::WaitUntil([&] { return reply->isFinished(); }, 10000);
        const QJsonArray tunnels = QJsonDocument::fromJson(reply->readAll()).object().value("tunnels").toArray();
        delete reply;
        return tunnels;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_control = 0;
};

class NoluNetworkProgram : public ::testing::Test
{
protected:
    // The log file is removed because its lines add up over the runs of one test, and the store is
    // cleared so that no earlier hand-over is left for the program to read.
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.Start()) << m_peer.ErrorText().toStdString();
        m_logFile = TestSupport::HomeDir() + "/NoluNetwork-test.txt";
        QFile::remove(m_logFile);
        QSettings(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork")).clear();
    }

    // The hand-over as the client writes it: the password as hex of Base64 of UTF-8.
    void WriteStore(int type, const QString& host, quint16 port, const QString& user, const QString& password,
                    const QString& pingUrl)
    {
        QSettings store(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork"));
        // Keys of the previous hand-over must go first: an empty pingUrl is simply not written,
        // and an old PingUrl would otherwise stay in force.
        store.clear();
        store.setValue("ProxyEnable", true);
        store.setValue("ProxyType", type);
        store.setValue("ProxyHost", host);
        store.setValue("ProxyUser", user);
        store.setValue("ProxyPort", QString::number(port));
        // The test password is 10 bytes in UTF-8, which makes 16 characters of Base64 and 32 of
        // hex.
        store.setValue("ProxyPwd", password.toUtf8().toBase64().toHex());
        if (!pingUrl.isEmpty()) store.setValue("PingUrl", pingUrl);
        store.setValue("CaFile", m_peer.CaPath());
        store.setValue("LogFile", m_logFile);
        // The program is a separate process, so the values must have left this one's memory before
        // Run().
        store.sync();
    }

    // The exit code, or -1 when the program did not end normally within its own time-out.
    static int Run()
    {
        // The value -1 stands apart from the program's own answers 0, 1 and 2, so a crash, a hang
        // or a failed start cannot pass for one of them.
        QProcess process;
        process.start(C_TScriptedHelperProgram::BuiltProgram(), QStringList());
        if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QByteArray Log() const
    {
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString PingUrl(const QString& host) const { return "https://" + host + "/assets/ping.txt"; }

    C_TBackendPeer m_peer;
    QString m_logFile;
};
}  // namespace

TEST_F(NoluNetworkProgram, ReachesTheBackEndDirectlyAndLogsEachRunWithoutThePassword)
{
    // Type 0 goes without a proxy. The password is handed over all the same, so that the log
    // checks at the end have something to look for.
    WriteStore(0, QString(), 0, QString(), kPassword, PingUrl(m_peer.Host()));
    EXPECT_EQ(Run(), 0);
    const auto requests = m_peer.Requests(QStringLiteral("/assets/ping.txt"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("method").toString(), "GET");
    EXPECT_EQ(requests[0].value("headers").toObject().value("User-Agent").toString(), "NoluNetwork");

    // Not found is not reachable; the hand-over without a URL is unusable.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("/assets/ping.txt"),
                              C_TBackendPeer::Steps({QJsonObject{{"status", 404}}})));
    EXPECT_EQ(Run(), 1);
    WriteStore(0, QString(), 0, QString(), kPassword, QString());
    EXPECT_EQ(Run(), 2);
    // The URL is good here; the type alone, outside the 0 to 2 used elsewhere, makes the hand-over
    // unusable.
    WriteStore(7, QStringLiteral("127.0.0.1"), 1, QString(), QString(), PingUrl(m_peer.Host()));
    EXPECT_EQ(Run(), 2);

    const QByteArray log = Log();
    // One line for each of the four runs, which answered 0, 1, 2 and 2. The count also shows that
    // the log was written and could be read, without which the checks below would prove nothing.
    EXPECT_EQ(log.count('\n'), 4);
    EXPECT_FALSE(log.contains(kPassword.toUtf8()));
    EXPECT_FALSE(log.contains("cMOkc3N3w7ZyZA=="));
    EXPECT_FALSE(log.contains("634d4f6b63334e3377375a795a413d3d"));
}

TEST_F(NoluNetworkProgram, GoesThroughTheProxyPeerInBothModesWithItsCredentials)
{
    const QString closed = "127.0.0.1:" + QString::number(ClosedPort());
    const QString name = "backend.test:" + m_peer.Host().section(':', 1);
    for (const char* mode : {"connect", "socks5"}) {
        SCOPED_TRACE(mode);
        C_TProxyPeerProcess proxy;
        // Each --map sends one of the two targets on to the fake back end, so an exit code of 0
        // needs the way through the proxy.
        ASSERT_TRUE(proxy.Start({"--mode", mode, "--user", "u", "--password", kPassword, "--map",
                                 closed + "=" + m_peer.Host(), "--map", name + "=" + m_peer.Host()}));
        // The numbers the store uses for the two proxy kinds.
        const int type = QByteArray(mode) == "connect" ? 1 : 2;
        // A target the direct way cannot reach: the closed port, then a name only the proxy knows.
        for (const QString& target : {closed, name}) {
            WriteStore(type, QStringLiteral("127.0.0.1"), proxy.Port(), QStringLiteral("u"), kPassword, PingUrl(target));
            EXPECT_EQ(Run(), 0) << target.toStdString();
        }
        const QJsonArray tunnels = proxy.Tunnels();
        QStringList reached;
        for (const QJsonValue& value : tunnels) {
            const QJsonObject tunnel = value.toObject();
            // A client may first connect without credentials and send them only when asked, so
            // records of tunnels that were not authorised are passed over.
            if (!tunnel.value("auth_ok").toBool()) continue;
            EXPECT_EQ(tunnel.value("user").toString(), "u");
            reached << tunnel.value("target").toString();
            if (type == 2 && tunnel.value("target").toString() == name) {
                // In SOCKS5 the target goes over as an address or as a name. A name shows that the
                // program left the lookup to the proxy, the only one that can resolve it.
                EXPECT_EQ(tunnel.value("address_type").toString(), "name");
            }
        }
        EXPECT_TRUE(reached.contains(closed)) << reached.join(' ').toStdString();
        EXPECT_TRUE(reached.contains(name)) << reached.join(' ').toStdString();
    }
    // A dead proxy reaches nothing.
    WriteStore(1, QStringLiteral("127.0.0.1"), ClosedPort(), QString(), QString(), PingUrl(m_peer.Host()));
    // The hand-over itself is usable, so the answer is 1, not 2.
    EXPECT_EQ(Run(), 1);
    // Covers all five runs of this test: two targets in each of two modes, then the dead proxy.
    const QByteArray log = Log();
    EXPECT_FALSE(log.contains(kPassword.toUtf8()));
    EXPECT_FALSE(log.contains("cMOkc3N3w7ZyZA=="));
    EXPECT_FALSE(log.contains("634d4f6b63334e3377375a795a413d3d"));
}

// Whatever the store holds, the program answers 1 or 2 and does not crash.
TEST_F(NoluNetworkProgram, RandomHandOversGiveOneOrTwo)
{
    // The fixed seed repeats the same draws in each test run, so a failing round can be run again.
    QRandomGenerator random(20261217);
    // From 0 to 39 characters, U+0001 to U+2FFF, as the upper bound is exclusive. That leaves out
    // the null character and the surrogates.
    const auto text = [&] {
        QString out;
        const int length = random.bounded(0, 40);
        for (int i = 0; i < length; ++i) out += QChar(static_cast<ushort>(random.bounded(1, 0x3000)));
        return out;
    };
    // Nothing listens there, so even a well-formed hand-over with this URL cannot give 0.
    const QString closed = "https://127.0.0.1:" + QString::number(ClosedPort()) + "/x";
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QSettings store(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork"));
        store.clear();
        const QStringList keys{"ProxyEnable", "ProxyType", "ProxyUser", "ProxyPort", "ProxyPwd", "CaFile"};
        // A key is left out one time in three; otherwise it gets text or a number from -5 to
        // 69999, which includes values below and above the range of a port.
        for (const QString& key : keys)
            if (random.bounded(3) != 0)
                store.setValue(key, random.bounded(2) ? QVariant(text()) : QVariant(random.bounded(-5, 70000)));
        // Puts a usable type, 0 to 2, over the random one in about a quarter of the rounds, so
        // that some hand-overs get past the check of the type.
        if (random.bounded(4) == 0) store.setValue("ProxyType", random.bounded(0, 3));
        // Only loopback proxies: a name would be looked up through the system's resolver.
        if (random.bounded(2)) store.setValue("ProxyHost", random.bounded(2) ? "127.0.0.1" : "");
        // Missing in about a quarter of the rounds, otherwise the closed address or random text in
        // equal shares.
        if (random.bounded(4) != 0) store.setValue("PingUrl", random.bounded(2) ? closed : text());
        store.setValue("LogFile", m_logFile);
        store.sync();
        const int code = Run();
        // A crash or time-out comes back from Run() as -1 and fails here as well.
        EXPECT_TRUE(code == 1 || code == 2) << code;
    }
}
