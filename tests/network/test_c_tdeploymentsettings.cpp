// The deployment settings' back-end values: built in, or laid over by the file that
// QELLAN_DEPLOYMENT_JSON names; the host pool and the HTTP layer take them from there.
#include "c_tbackendpeer.h"
#include "c_tdeploymentsettings.h"
#include "c_thttp.h"
#include "c_tpathmanager.h"
#include "tapihostpool.h"
#include "tdeployment.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// A PEM text that Qt can parse; the override case writes it to disk and expects the subject's
// common name to read "Settings test CA", so a replacement must carry that name.
const char kCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                            "MIIBOTCB4KADAgECAgEBMAoGCCqGSM49BAMCMBsxGTAXBgNVBAMMEFNldHRpbmdz\n"
                            "IHRlc3QgQ0EwIBcNMjQwMTAxMDAwMDAwWhgPMjA1NDAxMDEwMDAwMDBaMBsxGTAX\n"
                            "BgNVBAMMEFNldHRpbmdzIHRlc3QgQ0EwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNC\n"
                            "AARHWCcBBSluBuIjCsgJUMx4t+Bu6cLr46NMJrTwjfO1GdFDS24+VmhNMBD5hxPW\n"
                            "p9jWLsOiap/u+YqSaLCBlVDeoxMwETAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49\n"
                            "BAMCA0gAMEUCIQDsQnYvn9W2K85RMS6Fa7+HQzMnWrNI99d8i2HGzxvzzAIgCyX4\n"
                            "Sui+O8EsD64vBmpj8P8RQuAcxC+tv/TzzEhy+EU=\n"
                            "-----END CERTIFICATE-----\n";

// Reads the compiled array directly and not through C_TDeploymentSettings, so a comparison with
// GetApiHosts() has an independent expected value.
QStringList BuiltInHosts()
{
    QStringList hosts;
    for (int i = 0; i < TDeployment::kApiHostCount; ++i) hosts << QString::fromLatin1(TDeployment::kApiHosts[i]);
    return hosts;
}

// Lists what the pool holds at this moment, in index order. The pool takes its defaults from the
// settings on ResetApiHostsToDefaults(), so call that first after a change.
QStringList PoolHosts()
{
    QStringList hosts;
    for (int i = 0; i < GetApiHostCount(); ++i) hosts << GetApiHost(i);
    return hosts;
}

// Makes n distinct, well-formed names to probe the limit on the list's length: Hosts(3) gives
// h0.example, h1.example, h2.example.
QStringList Hosts(int n)
{
    QStringList hosts;
    for (int i = 0; i < n; ++i) hosts << QStringLiteral("h%1.example").arg(i);
    return hosts;
}

// The settings, the pool and the environment variable are shared by the whole process, so each
// case sets them up before it starts and puts them back when it ends.
class C_TDeploymentSettingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        C_TPathManager::Create()->Init();  // the log
    }

    void SetUp() override
    {
        // The counter is raised before use, so the first case gets deployment-1. A folder of its
        // own keeps a case from finding files that another one wrote.
        m_folder = TestSupport::HomeDir() + QStringLiteral("/deployment-") + QString::number(++s_case);
        QDir().mkpath(m_folder);
        // These cases start from the built-in settings, not the loopback ones of the tests.
        qunsetenv(C_TDeploymentSettings::kOverrideVariable);
        // Must follow the unsetting of the variable, or the load would still go by the path it
        // named.
        C_TDeploymentSettings::Reload();
        // Drops the lines logged so far, so that Errors() reports only what the case itself
        // causes.
        TestSupport::TakeLogLines();
    }

    void TearDown() override
    {
        // The settings go back first, because the pool's reset on the next line copies its hosts
        // from them; in the other order the pool would keep the case's hosts.
        C_TBackendPeer::RestoreDeployment();
        ResetApiHostsToDefaults();
    }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when this object goes out of scope, so the bytes are on disk before a
        // later Reload() reads them.
        QFile file(m_folder + QLatin1Char('/') + name);
        // A failed assertion leaves only this helper, and the calling test runs on. Truncate lets
        // a case write the same name again without remains of a longer text.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The source tree's settings with the keys laid over, as the override file.
    QString UseOverride(const QJsonObject& keys)
    {
        QJsonObject settings = C_TBackendPeer::SourceDeployment();
        // insert() replaces a key that exists and adds one that doesn't, so the keys not passed
        // keep their source values.
        for (auto it = keys.begin(); it != keys.end(); ++it) settings.insert(it.key(), it.value());
        WriteFile(QStringLiteral("deployment.json"), QJsonDocument(settings).toJson());
        return UseFile(QStringLiteral("deployment.json"));
    }

    // Neither creates nor checks the file, which lets a case name a missing one. The path is
    // returned because the expected error lines contain it.
    QString UseFile(const QString& name)
    {
        const QString path = m_folder + QLatin1Char('/') + name;
        qputenv(C_TDeploymentSettings::kOverrideVariable, path.toUtf8());
        C_TDeploymentSettings::Reload();
        return path;
    }

    // Takes the lines out of the log, so a second call sees only newer ones. The 9 skipped
    // characters are the length of " <ERROR> " with both spaces, which leaves just the message.
    static QStringList Errors()
    {
        QStringList out;
        for (const QString& line : TestSupport::TakeLogLines())
            if (line.contains(QLatin1String(" <ERROR> "))) out << line.mid(line.indexOf(QLatin1String(" <ERROR> ")) + 9).trimmed();
        return out;
    }

    // Static because googletest builds a new fixture object for each test; a plain member would
    // start at 0 every time and give all cases the same folder.
    static inline int s_case = 0;
    QString m_folder;
};
}  // namespace

TEST_F(C_TDeploymentSettingsTest, TheBuiltInValuesComeFromTheSourceSettings)
{
    const QJsonObject source = C_TBackendPeer::SourceDeployment();
    QStringList sourceHosts;
    for (const QJsonValue& v : source.value("api_hosts").toArray()) sourceHosts << v.toString();
    EXPECT_EQ(C_TDeploymentSettings::GetApiHosts(), sourceHosts);
    // Together with the check above, this ties the source JSON to the compiled array: a change in
    // just one of them fails here.
    EXPECT_EQ(C_TDeploymentSettings::GetApiHosts(), BuiltInHosts());
    EXPECT_EQ(C_TDeploymentSettings::GetApiUser(), source.value("api_user").toString());
    EXPECT_EQ(C_TDeploymentSettings::GetApiPassword(), source.value("api_password").toString());
    EXPECT_EQ(C_TDeploymentSettings::GetExtraCaFile(), QString());
    EXPECT_TRUE(C_TDeploymentSettings::GetExtraCaCertificates().isEmpty());
    C_THttp http;
    EXPECT_EQ(http.GetDefaultHeaders().value("Authorization"), C_TBackendPeer::ExpectedAuthorization());
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(C_TDeploymentSettingsTest, AnOverrideFileReplacesTheBackEndValues)
{
    // Written first, since UseOverride() reloads the settings that refer to it.
    WriteFile(QStringLiteral("extra-ca.pem"), kCertificate);
    UseOverride({{"api_hosts", QJsonArray{"127.0.0.1:4431", "b.example"}},
                 {"api_user", "tester"},
                 {"api_password", "p:ss word"},
                 {"extra_ca_file", "extra-ca.pem"}});
    EXPECT_EQ(C_TDeploymentSettings::GetApiHosts(), QStringList({"127.0.0.1:4431", "b.example"}));
    EXPECT_EQ(C_TDeploymentSettings::GetApiUser(), "tester");
    EXPECT_EQ(C_TDeploymentSettings::GetApiPassword(), "p:ss word");
    // A relative path is taken from the override file's folder.
    EXPECT_EQ(C_TDeploymentSettings::GetExtraCaFile(), m_folder + "/extra-ca.pem");
    // An ASSERT, as the next line indexes element 0 and must not run on an empty list.
    ASSERT_EQ(C_TDeploymentSettings::GetExtraCaCertificates().size(), 1);
    EXPECT_EQ(C_TDeploymentSettings::GetExtraCaCertificates()[0].subjectInfo(QSslCertificate::CommonName),
              QStringList("Settings test CA"));
    EXPECT_TRUE(Errors().isEmpty());

    // The pool's defaults and the HTTP layer's credential follow.
    ResetApiHostsToDefaults();
    EXPECT_EQ(PoolHosts(), QStringList({"127.0.0.1:4431", "b.example"}));
    C_THttp http;
    // Basic credentials split at the first colon, so "tester:p:ss word" still gives user "tester"
    // and password "p:ss word". A colon in the user name would move that split, which is why the
    // next test expects it to be refused.
    EXPECT_EQ(http.GetDefaultHeaders().value("Authorization"), "Basic " + QByteArray("tester:p:ss word").toBase64());

    // No secret in the log.
    for (const QString& line : TestSupport::TakeLogLines()) EXPECT_FALSE(line.contains("p:ss word"));
}

TEST_F(C_TDeploymentSettingsTest, RefusedValuesKeepTheBuiltInOnesWithAnErrorLine)
{
    const QString user = C_TBackendPeer::SourceDeployment().value("api_user").toString();
    // An empty error marks a row whose values are accepted. Ten hosts pass and eleven don't, which
    // pins the upper limit. One bad entry refuses the whole list: "ok.example" isn't kept beside
    // "has space".
    const struct
    {
        const char* name;
        QJsonObject keys;
        QString error;  // after "C_TDeploymentSettings::Load() > <path>"
        QStringList hosts;
        QString user;
    } cases[] = {
        {"no host", {{"api_hosts", QJsonArray{}}},
         " > api_hosts must hold 1 to 10 host names, the built-in hosts are used", BuiltInHosts(), user},
        {"eleven hosts", {{"api_hosts", QJsonArray::fromStringList(Hosts(11))}},
         " > api_hosts must hold 1 to 10 host names, the built-in hosts are used", BuiltInHosts(), user},
        {"ten hosts", {{"api_hosts", QJsonArray::fromStringList(Hosts(10))}}, QString(), Hosts(10), user},
        {"not a host name", {{"api_hosts", QJsonArray{"ok.example", "has space"}}},
         " > api_hosts must hold 1 to 10 host names, the built-in hosts are used", BuiltInHosts(), user},
        {"a number", {{"api_hosts", QJsonArray{5}}},
         " > api_hosts must hold 1 to 10 host names, the built-in hosts are used", BuiltInHosts(), user},
        {"a user with a colon", {{"api_user", "a:b"}},
         " > api_user must be a text without a colon, the built-in value is used", BuiltInHosts(), user},
        {"a user that is no text", {{"api_user", 12}}, " > api_user is not a text, the built-in value is used",
         BuiltInHosts(), user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites the file from the source settings each round, so nothing carries over from the
        // row before.
        const QString path = UseOverride(c.keys);
        EXPECT_EQ(C_TDeploymentSettings::GetApiHosts(), c.hosts);
        EXPECT_EQ(C_TDeploymentSettings::GetApiUser(), c.user);
        // Read once into a variable, because a second call to Errors() would find the lines gone.
        const QStringList errors = Errors();
        if (c.error.isEmpty())
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        else
            EXPECT_EQ(errors, QStringList("C_TDeploymentSettings::Load() > " + path + c.error));
    }
}

TEST_F(C_TDeploymentSettingsTest, TheWebManagerHost)
{
    const QString builtIn = C_TBackendPeer::SourceDeployment().value("web_manager_host").toString();
    // Guards the comparisons with builtIn, which would prove little if the source had no such key
    // and both sides were empty.
    EXPECT_FALSE(builtIn.isEmpty());
    EXPECT_EQ(C_TDeploymentSettings::GetWebManagerHost(), builtIn);
    UseOverride({{"web_manager_host", "web.example:8443"}});
    EXPECT_EQ(C_TDeploymentSettings::GetWebManagerHost(), "web.example:8443");
    EXPECT_TRUE(Errors().isEmpty());
    // A value that is no host name would put a path or a second address into every link.
    const QString path = UseOverride({{"web_manager_host", "evil.example/x?y="}});
    // The fallback is the built-in host and not web.example:8443 from the previous load, so a
    // reload doesn't build on earlier values.
    EXPECT_EQ(C_TDeploymentSettings::GetWebManagerHost(), builtIn);
    EXPECT_EQ(Errors(), QStringList("C_TDeploymentSettings::Load() > " + path +
                                    " > web_manager_host is not a host name, the built-in value is used"));
}

TEST_F(C_TDeploymentSettingsTest, AnUnusableFileMeansTheBuiltInSettings)
{
    WriteFile(QStringLiteral("broken.json"), "{ not json");
    WriteFile(QStringLiteral("array.json"), "[1, 2]");
    WriteFile(QStringLiteral("empty-ca.pem"), "no certificate here");
    // missing.json is deliberately never written. array.json is valid JSON but has no keys to lay
    // over, so it gets the same message as the broken text.
    const struct
    {
        const char* file;
        QString error;
    } cases[] = {
        {"missing.json", " cannot be read, the built-in settings are used"},
        {"broken.json", " is not a JSON object, the built-in settings are used"},
        {"array.json", " is not a JSON object, the built-in settings are used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // UseFile() and not UseOverride(), which would write a usable deployment.json and point
        // the variable at that.
        const QString path = UseFile(QLatin1String(c.file));
        EXPECT_EQ(C_TDeploymentSettings::GetApiHosts(), BuiltInHosts());
        EXPECT_EQ(C_TDeploymentSettings::GetExtraCaFile(), QString());
        EXPECT_EQ(Errors(), QStringList("C_TDeploymentSettings::Load() > " + path + c.error));
    }

    // A CA file without a certificate leaves the system's CAs alone.
    UseOverride({{"extra_ca_file", m_folder + "/empty-ca.pem"}});
    EXPECT_TRUE(C_TDeploymentSettings::GetExtraCaCertificates().isEmpty());
    // This message names the CA file itself, not the override file as the other errors do. The
    // path was given as absolute and appears unchanged.
    EXPECT_EQ(Errors(), QStringList("C_TDeploymentSettings::Load() > extra CA file " + m_folder
                                    + "/empty-ca.pem holds no certificate, only the system's are trusted"));
}
