// The client program's start against the fake back end with a stored login, when the back end
// says the program is outdated and its catalogue offers a theme the user does not have: the
// version is reported, the upgrade is tried and fails (no installer runs here, none is
// downloaded), the sign-in goes on and the new theme is fetched into the user data folder.
#include "../e2e/c_tstoredsignintest.h"
#include "tbundlemaker.h"

#include <QJsonArray>
#include <QJsonObject>

#include <csignal>
#include <functional>

namespace {
class QellanOnlineStart : public C_TStoredSignInTest
{
protected:
    static QString Str(const QJsonObject& object, const char* key)
    {
        return object.value(QLatin1String(key)).toString();
    }

    // The record as one line per request: "key=value" for an event-log post, "getlastversion
    // key version" for a bundle query, "METHOD endpoint" otherwise.
    QStringList Steps()
    {
        QStringList out;
        for (const QJsonObject& r : m_peer.Record()) {
            const QString endpoint = Str(r, "endpoint");
            const QJsonObject body = r.value("json").toObject();
            if (endpoint == QLatin1String("logs")) {
                const QJsonObject log = body.value("log").toObject();
                out << Str(log, "key") + "=" + Str(log, "value");
            } else if (endpoint == QLatin1String("packages/getlastversion")) {
                const QJsonObject package = body.value("package").toObject();
                out << "getlastversion " + Str(package, "package_key") + " " + Str(package, "version");
            } else {
                out << Str(r, "method") + " " + endpoint;
            }
        }
        return out;
    }

    // The index of the first step at or after from that matches, or -1.
    static int Find(const QStringList& steps, int from, const std::function<bool(const QString&)>& match)
    {
        for (int i = qMax(from, 0); i < steps.size(); ++i)
            if (match(steps[i])) return i;
        return -1;
    }
};
}  // namespace

TEST_F(QellanOnlineStart, AnOutdatedProgramSignsInAndFetchesTheCataloguesNewTheme)
{
    const QString installer = m_peer.Url(QStringLiteral("/files/upgrade_setup.exe"));
    // Served, so that a download would have succeeded and shown in the record.
    QJsonObject files = m_peer.Control("GET", QStringLiteral("/world")).value(QStringLiteral("files")).toObject();
    files.insert(QStringLiteral("/files/upgrade_setup.exe"), QJsonObject{{"text", "installer body"}});
    const QJsonObject blueEntry{{"id", "2"},
                                {"package_key", "Blue_THEME"},
                                {"name", "Blue"},
                                {"description", "A blue theme"},
                                {"desc_package_version", "1.0.0"},
                                {"description_resource_url", ""}};
    ASSERT_TRUE(m_peer.SetWorld(
        {{"files", files},
         {"catalogs", QJsonObject{{"NoluFree", QJsonArray{blueEntry}}}},
         {"upgrades", QJsonObject{{"Qellan_Gorvane_WIN", QJsonObject{{"outdated", "1"}, {"urlUpgrade", installer}}}}}}));
    const QByteArray blue = TestSupport::MakeBundleBytes(
        {{QStringLiteral("version.info"), "1.0.0"}, {QStringLiteral("UI/add.png"), "blue add"}},
        QStringLiteral("/Vantrel/Themes/Blue"));
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Blue_THEME"), QStringLiteral("1.0.0"), blue));
    const QString blueFile = Data("Themes/Blue_THEME.dat");

    const int run = m_runner->Start();
    const bool fetched = C_TBackendPeer::WaitUntil(
        [&] { return Steps().contains("getlastversion Blue_THEME 0.0.0") && TestSupport::ReadFile(blueFile) == blue; },
        90000);
    EXPECT_TRUE(fetched) << Steps().join(", ").toStdString() << "\n" << m_runner->ReadLog().toStdString();
    EXPECT_EQ(m_runner->Signal(run, SIGTERM), 0);

    // In this order, with other requests between them.
    const QStringList steps = Steps();
    const std::function<bool(const QString&)> order[] = {
        [](const QString& s) { return s.startsWith(QLatin1String("VERSION=")); },
        [](const QString& s) { return s == QLatin1String("GET packages/Qellan_Gorvane_WIN/upgrade/1.6.8.5679/5.2"); },
        [](const QString& s) { return s.startsWith(QLatin1String("UPGRADE_BEGIN=")); },
        [](const QString& s) { return s == QLatin1String("UPGRADE_END=FAIL"); },
        [](const QString& s) { return s == QLatin1String("POST users/login"); },
        [](const QString& s) { return s == QLatin1String("getlastversion Blue_THEME 0.0.0"); },
    };
    int at = -1;
    for (const auto& match : order) {
        const int next = Find(steps, at + 1, match);
        EXPECT_GT(next, at) << "step " << (&match - order) << " in " << steps.join(", ").toStdString();
        if (next > at) at = next;
    }
    EXPECT_TRUE(steps.contains(QStringLiteral("UPGRADE_BEGIN=") + installer)) << steps.join(", ").toStdString();
    // The installer is never downloaded.
    for (const QJsonObject& r : m_peer.Record())
        EXPECT_FALSE(Str(r, "endpoint").contains(QLatin1String("upgrade_setup.exe"))) << Str(r, "endpoint").toStdString();
    EXPECT_EQ(TestSupport::ReadFile(blueFile), blue);

    const QString log = m_runner->ReadLog();
    ASSERT_FALSE(log.isEmpty());
    for (const char* secret : {"Secret12", "tok-1"}) EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
}
