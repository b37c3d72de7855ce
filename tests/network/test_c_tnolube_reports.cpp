// The back-end client's package, upload, e-mail and statistics requests against the fake back
// end (world W1, token tok-1): what each sends, what its answers give, and the refusals that
// send nothing.
#include "c_tbackendclientfixture.h"
#include "c_tnetworkmanager.h"
#include "tguimessagecodes.h"
#include "tloglevellines.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {
// Builds one scripted answer of the fake back end: an HTTP status and a JSON body. Tests pass it
// through C_TBackendPeer::Steps() to Script(). An empty QJsonObject as json still gives a step
// with both keys, so isEmpty() is true only for a step that was never built.
QJsonObject ReportStep(int status, const QJsonValue& json)
{
    return QJsonObject{{"status", status}, {"json", json}};
}

// The body travels as base64 because a step is itself JSON: zero bytes and bytes that are not
// valid UTF-8 would not survive as a JSON string.
QJsonObject ReportRawStep(int status, const QByteArray& body)
{
    return QJsonObject{{"status", status}, {"base64", QString::fromLatin1(body.toBase64())}};
}

// Writes bytes under the test home directory and returns the full path. Truncate drops what an
// earlier test left under the same name, so x.dmp can be 1000 bytes in one test and 100 in
// another.
QString WriteReportFile(const QString& name, const QByteArray& bytes)
{
    const QString path = TestSupport::HomeDir() + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// Gives the same bytes for the same size, so length and SHA-1 can be worked out on both sides. The
// values run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37 gives 262 &
// 0xFF = 6. As 7 is odd, 256 bytes in a row hold each byte value once, zero included, which would
// show up a transfer that treats the file as text.
QByteArray ReportBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}
}  // namespace

class BackEndReports : public C_TBackEndClientFixture
{
protected:
    // The event-log entries of the back end's record: key -> value, in order.
    QList<QPair<QString, QString>> LogEntries()
    {
        QList<QPair<QString, QString>> out;
        // Missing or wrongly typed fields turn into empty strings here, so a malformed entry stays
        // in the list instead of being dropped.
        for (const QJsonObject& r : m_peer.Requests("logs", "POST")) {
            const QJsonObject log = r.value("json").toObject().value("log").toObject();
            out << qMakePair(log.value("key").toString(), log.value("value").toString());
        }
        return out;
    }

    // Polls the record until an entry with this key turns up, because the entry may arrive after
    // the call that caused it has returned. If several match, the last one wins. When the wait
    // gives up, the pair is empty and the caller's comparison fails, so key must not be empty.
    QPair<QString, QString> WaitForLogEntry(const QString& key)
    {
        QPair<QString, QString> found;
        C_TBackendPeer::WaitUntil([&] {
            for (const auto& e : LogEntries())
                if (e.first == key) found = e;
            return !found.first.isEmpty();
        });
        return found;
    }

    // Returns the single request recorded for the endpoint and marks the test failed if there are
    // none or several. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value. value(0) gives an empty object for an empty list, so the caller's comparisons fail
    // without an index out of range. Earlier requests to the same endpoint must be cleared with
    // Reset() first.
    QJsonObject OnlyRequest(const QString& endpoint, const QString& method = "POST")
    {
        const QList<QJsonObject> requests = m_peer.Requests(endpoint, method);
        EXPECT_EQ(requests.size(), 1) << endpoint.toStdString();
        return requests.value(0);
    }
};

TEST_F(BackEndReports, ActivityStatisticsGoOutWithoutWaiting)
{
    // One wildcard script covers the three endpoints, and its three stalls match the three calls
    // of the loop below.
    ASSERT_TRUE(m_peer.Script("stats/activity/*", C_TBackendPeer::Steps({QJsonObject{{"stall", true}, {"repeat", 3}}})));
    // The numeric table key 3 is expected as the string "3", like the other fields. Sitting down
    // adds an animator field, "1" for true and "0" for false.
    const QJsonObject keys{{"auth_token", "tok-1"}, {"room_id", "7"}, {"table_key", "3"}, {"package_key", "P1"},
                           {"setup_name", "s"}, {"table_name", "t"}};
    QJsonObject sitDown = keys;
    sitDown.insert("animator", "1");
    // The calls are kept as functions because each is made three times: with the answer held,
    // without network and after Stop().
    const struct
    {
        QString endpoint;
        std::function<int()> call;
        QJsonObject body;
    } cases[] = {
        {"stats/activity/sit_down", [this] { return m_be->StatsActivitySitDown(3, "7", "P1", "s", "t", true); }, sitDown},
        {"stats/activity/create", [this] { return m_be->StatsActivityCreate(3, "7", "P1", "s", "t"); }, keys},
        {"stats/activity/get_up", [this] { return m_be->StatsActivityGetUp(3, "7", "P1", "s", "t"); }, keys},
    };
    for (const auto& c : cases) {
        // The back end holds the request: the answer is not awaited.
        EXPECT_EQ(c.call(), 0) << c.endpoint.toStdString();
        const QList<QJsonObject> requests = m_peer.WaitForRequests(c.endpoint, 1);
        // This must be an ASSERT: the next line indexes the list.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].value("json").toObject(), c.body) << c.endpoint.toStdString();
    }
    // All three requests being held at once shows that each call returned 0 before it had an
    // answer. Release() then lets them go.
    EXPECT_TRUE(C_TBackendPeer::WaitUntil([&] { return m_peer.Stalled() == 3; }));
    m_peer.Release();

    EXPECT_EQ(m_be->StatsActivitySitDown(3, "7", "P1", "s", "t", false), 0);
    // The record still holds the first sit_down from the loop, so two are awaited and the new one
    // is at index 1.
    const QList<QJsonObject> again = m_peer.WaitForRequests("stats/activity/sit_down", 2);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[1].value("json").toObject().value("animator").toString(), "0");

    // Without network nothing is sent; once stopping, nothing either.
    m_main->GetNetworkManager()->ReCheckNow();
    // Here 2 stands for the missing network, distinct from the 666 given after Stop().
    for (const auto& c : cases) EXPECT_EQ(c.call(), 2) << c.endpoint.toStdString();
    // The network state is put back first, so the 666 below comes from stopping and not from the
    // network check.
    m_main->GetNetworkManager()->ResetOK();
    m_be->Stop();
    for (const auto& c : cases) EXPECT_EQ(c.call(), 666) << c.endpoint.toStdString();
}

TEST_F(BackEndReports, SendEmail)
{
    EXPECT_EQ(m_be->SendEmail("d@x", "k", "m"), 0);
    // This check comes before the loop because OnlyRequest() accepts one request only, and the
    // loop adds more without a Reset().
    EXPECT_EQ(OnlyRequest("sendemail/").value("json").toObject(),
              (QJsonObject{{"auth_token", "tok-1"}, {"dest", "d@x"}, {"emailType", "k"}, {"message", "m"}}));
    // Nothing of the answer is read; a failure status of any kind is one failure.
    const struct
    {
        QJsonObject step;
        int result;
    } cases[] = {
        {ReportStep(500, QJsonObject{}), 666},
        {ReportStep(418, QJsonObject{}), 666},
        {QJsonObject{{"status", 200}, {"text", "not json"}}, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_peer.Script("sendemail/", C_TBackendPeer::Steps({c.step})));
        EXPECT_EQ(m_be->SendEmail("d@x", "k", "m"), c.result) << c.step.value("status").toInt();
    }
}

TEST_F(BackEndReports, UploadCrashReportChecksTheFileBeforeSending)
{
    // Taking the lines also empties the log, so the check after the call cannot match a line from
    // earlier work.
    TestLogLines::TakeLevelAndText();
    const QString missing = TestSupport::HomeDir() + "/none.dmp";
    EXPECT_EQ(m_be->UploadCrashReport(true, missing), 3);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TNoluBE::UploadCrashReport() > cannot open " + missing));

    // The limit itself is too big (a sparse file: nothing is written).
    const QString big = TestSupport::HomeDir() + "/big.dmp";
    {
        // The inner scope closes the file before the upload opens it and before it is removed.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(50000000));
    }
    EXPECT_EQ(m_be->UploadCrashReport(true, big), 3);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        "ERROR C_TNoluBE::UploadCrashReport() > file too big  (more than 50Mo"));
    // Both refusals return 3 and differ only in their log line. Neither may have reached the
    // server.
    EXPECT_TRUE(m_peer.Requests("sendlog/").isEmpty());
    QFile::remove(big);
}

TEST_F(BackEndReports, UploadsSendTheFileAndTellTheEventLog)
{
    // The two files differ in size and content, so sending the wrong one would fail on both length
    // and SHA-1.
    const QByteArray dump = ReportBytes(1000);
    const QString dumpPath = WriteReportFile("x.dmp", dump);
    const QByteArray archive = ReportBytes(3000);
    const QString archivePath = WriteReportFile("Log-0.txt.qzl", archive);
    struct Case
    {
        bool crashDump;
        QString path;
        QByteArray bytes;
        QString token;        // "" signs out first
        QJsonObject step;     // empty: the default answer
        int result;
        QString folder;
        QString logKey;
        QString logValue;
    };
    // The crashDump flag picks both the target folder and the event-log key. The logged value
    // follows the result: OK for 0, FAILED for anything else, such as 500 or 418.
    const Case cases[] = {
        {true, dumpPath, dump, "tok-1", {}, 0, "SentData/CrashDump/prod/Qellan", "SEND_CRASHDUMP", "OK"},
        {false, archivePath, archive, "tok-1", {}, 0, "SentData/SendLog/prod/_TRANSIT_", "SEND_LOG", "OK"},
        {true, dumpPath, dump, "tok-1", ReportStep(500, QJsonObject{}), 500, "SentData/CrashDump/prod/Qellan",
         "SEND_CRASHDUMP", "FAILED"},
        // A status outside the table passes as it came.
        {false, archivePath, archive, "tok-1", ReportStep(418, QJsonObject{}), 418, "SentData/SendLog/prod/_TRANSIT_",
         "SEND_LOG", "FAILED"},
        // Without a token the device's (empty here: the client has none) stands for it.
        {true, dumpPath, dump, "", {}, 0, "SentData/CrashDump/prod/Qellan", "SEND_CRASHDUMP", "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + c.token.toStdString());
        // Reset comes before Script and the upload, so that OnlyRequest() sees this case's request
        // alone and WaitForLogEntry() cannot find an entry of the previous case.
        ASSERT_TRUE(m_peer.Reset());
        m_be->SetAuthToken(c.token);
        if (!c.step.isEmpty()) {
            ASSERT_TRUE(m_peer.Script("sendlog/", C_TBackendPeer::Steps({c.step})));
        }
        TestLogLines::TakeLevelAndText();

        EXPECT_EQ(m_be->UploadCrashReport(c.crashDump, c.path), c.result);
        EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 Send by HTTP API"));
        const QJsonObject request = OnlyRequest("sendlog/");
        EXPECT_EQ(request.value("file").toObject(),
                  (QJsonObject{{"length", c.bytes.size()},
                               {"sha1", QString::fromLatin1(QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha1).toHex())},
                               {"valid", true}}));
        // Only the last part of the path is sent as the file name: a path ending in "/x.dmp" gives
        // "x.dmp".
        QJsonObject expected{{"filename", c.path.section('/', -1)}, {"ftppath", c.folder}};
        // Exactly one of the two token fields is expected, as the whole object is compared. For
        // the signed-out case the empty c.token also serves as the expected device token.
        expected.insert(c.token.isEmpty() ? "device_token" : "auth_token", c.token);
        EXPECT_EQ(request.value("json").toObject(), expected);
        EXPECT_EQ(WaitForLogEntry(c.logKey), qMakePair(c.logKey, c.logValue));
    }
}

TEST_F(BackEndReports, SendLogFileSendsNothingForAFileItCannotRead)
{
    TestLogLines::TakeLevelAndText();
    const QString missing = TestSupport::HomeDir() + "/gone.qzl";
    EXPECT_EQ(m_be->SendLogFile(missing, "SentData/SendLog/prod/_TRANSIT_", false), 3);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR Failed to open file"));
    // The failure is still reported to the event log although no file is sent. Waiting for that
    // entry first also gives a stray upload time to show up before the next check.
    EXPECT_EQ(WaitForLogEntry("SEND_LOG"), qMakePair(QString("SEND_LOG"), QString("FAILED")));
    EXPECT_TRUE(m_peer.Requests("sendlog/").isEmpty());
}

TEST_F(BackEndReports, CheckPackageUpgradeReadsTheAnswerOfThisRequestOnly)
{
    const QString base = m_peer.Url("");
    const QJsonObject full{{"outdated", "1"}, {"banned", "0"}, {"validating", "0"}, {"urlUpgrade", "/files/s.bin"},
                           {"urlBanned", "HTTP://b/x"}, {"urlValidating", "v"}};
    struct Case
    {
        QJsonObject step;
        int result;
        bool outdated, banned, validating;
        QString upgradeUrl, bannedUrl, validatingUrl;
    };
    // The order matters, since all cases use the same client: the first fills the flags and
    // addresses, and the failed second must leave them cleared. An answer with no usable upgrade
    // object is still a success with nothing set, while a body that is not JSON gives 666.
    const Case cases[] = {
        {ReportStep(200, QJsonObject{{"upgrade", full}}), 0, true, false, false, base + "/files/s.bin", "HTTP://b/x", "v"},
        // The previous answer is cleared first.
        {ReportStep(500, QJsonObject{}), 666, false, false, false, "", "", ""},
        {ReportStep(200, QJsonObject{{"upgrade", QJsonObject{{"banned", "1"}, {"urlBanned", "https://x/b"}}}}), 0, false,
         true, false, "", "https://x/b", ""},
        {ReportStep(200, QJsonObject{{"other", 1}}), 0, false, false, false, "", "", ""},
        {QJsonObject{{"status", 200}, {"text", "not json"}}, 666, false, false, false, "", "", ""},
        {ReportStep(200, QJsonObject{{"upgrade", "1"}}), 0, false, false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.step).toJson(QJsonDocument::Compact).toStdString());
        ASSERT_TRUE(m_peer.Reset());
        ASSERT_TRUE(m_peer.Script("packages/*/upgrade/*", C_TBackendPeer::Steps({c.step})));
        EXPECT_EQ(m_be->CheckPackageUpgrade("K", "1.6.8.5679", "5.2"), c.result);
        // The script uses wildcards, so the exact path is checked here: key, package version, then
        // the third argument. The token goes in the query.
        const QJsonObject request = OnlyRequest("packages/K/upgrade/1.6.8.5679/5.2", "GET");
        EXPECT_EQ(request.value("query").toString(), "auth_token=tok-1");
        EXPECT_EQ(m_be->IsUpgradeOutdated(), c.outdated);
        EXPECT_EQ(m_be->IsUpgradeBanned(), c.banned);
        EXPECT_EQ(m_be->IsUpgradeValidating(), c.validating);
        EXPECT_EQ(m_be->GetUpgradeUrl(), c.upgradeUrl);
        EXPECT_EQ(m_be->GetBannedUrl(), c.bannedUrl);
        EXPECT_EQ(m_be->GetValidatingUrl(), c.validatingUrl);
    }
}

TEST_F(BackEndReports, GetLastPackageVersionPassesTheRawBody)
{
    // The length is given because the literal starts with a zero byte: without it the array would
    // end there and be empty. The 14 bytes are also neither valid text nor valid JSON, so they can
    // only come through if the body is not parsed.
    const QByteArray anyBytes("\x00\xFF\x01{\"not\":json", 14);
    struct Case
    {
        QJsonObject step;
        int result;
        QByteArray bytes;
    };
    // An empty body is a success with 204 but gives 404 with 200. A failure status gives 404 too,
    // whatever it was, and its body "oops" is not handed out.
    const Case cases[] = {
        {ReportRawStep(200, anyBytes), 0, anyBytes},
        {ReportRawStep(204, QByteArray()), 0, QByteArray()},
        {ReportRawStep(200, QByteArray()), 404, QByteArray()},
        {ReportRawStep(500, "oops"), 404, QByteArray()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_peer.Reset());
        ASSERT_TRUE(m_peer.Script("packages/getlastversion", C_TBackendPeer::Steps({c.step})));
        // The old content must be gone after each call, the failed ones included.
        QByteArray bytes("stale");
        EXPECT_EQ(m_be->GetLastPackageVersion("P1", "1.0.0", bytes), c.result) << c.step.value("status").toInt();
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(OnlyRequest("packages/getlastversion").value("json").toObject(),
                  (QJsonObject{{"auth_token", "tok-1"},
                               {"package", QJsonObject{{"package_key", "P1"}, {"version", "1.0.0"}}}}));
    }
    // Clears the record of the last case, so that the empty list below proves that a missing key
    // or version sends nothing.
    ASSERT_TRUE(m_peer.Reset());
    QByteArray bytes;
    EXPECT_EQ(m_be->GetLastPackageVersion("", "1.0.0", bytes), 666);
    EXPECT_EQ(m_be->GetLastPackageVersion("P1", "", bytes), 666);
    EXPECT_TRUE(m_peer.Requests("packages/getlastversion").isEmpty());
}

TEST_F(BackEndReports, UpdatePackageVersionUploadsTheFileWithProgress)
{
    const QByteArray package = ReportBytes(100000);
    const QString path = WriteReportFile("P1.rcc", package);
    EXPECT_EQ(m_be->UpdatePackageVersion("P1", "1.0.1", path), 0);
    const QJsonObject request = OnlyRequest("packages/updateversion");
    EXPECT_EQ(request.value("file").toObject().value("sha1").toString(),
              QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha1).toHex()));
    EXPECT_EQ(request.value("file").toObject().value("length").toInt(), package.size());
    EXPECT_EQ(request.value("json").toObject(),
              (QJsonObject{{"auth_token", "tok-1"}, {"package", QJsonObject{{"package_key", "P1"}, {"version", "1.0.1"}}}}));
    const auto progress = m_gui.Messages(TGuiMessage::CORE_UPLOAD_PROGRESS);
    // At least one progress message must carry the value 1; how many arrive is left open, as it
    // can vary with the transfer.
    EXPECT_TRUE(std::any_of(progress.cbegin(), progress.cend(), [](const auto& m) { return m.value == 1; }));

    TestLogLines::TakeLevelAndText();
    EXPECT_EQ(m_be->UpdatePackageVersion("P1", "1.0.1", TestSupport::HomeDir() + "/none.rcc"), 3);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR UpdatePackageVersion() > Failed to open file"));
    // The file is readable here, so the 666 comes from the empty argument, unlike the 3 for a file
    // that cannot be opened.
    EXPECT_EQ(m_be->UpdatePackageVersion("P1", "", path), 666);
    EXPECT_EQ(m_be->UpdatePackageVersion("", "1.0.1", path), 666);
    // The one request is the successful upload at the top; the three refused calls added none.
    EXPECT_EQ(m_peer.Requests("packages/updateversion").size(), 1);
}

TEST_F(BackEndReports, AfterStopEveryRequestAnswers666ButTheArgumentAndFileChecksComeFirst)
{
    const QString dumpPath = WriteReportFile("x.dmp", ReportBytes(100));
    const QString missing = TestSupport::HomeDir() + "/none.dmp";
    // Stop() comes before all the calls, so a result other than 666 shows a check made ahead of
    // the stop check: the missing crash report still gives 3, while the readable one gives 666.
    m_be->Stop();
    QByteArray bytes;
    const struct
    {
        const char* name;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"create", [&] { return m_be->StatsActivityCreate(1, "7", "P1", "s", "t"); }, 666},
        {"get_up", [&] { return m_be->StatsActivityGetUp(1, "7", "P1", "s", "t"); }, 666},
        {"sit_down", [&] { return m_be->StatsActivitySitDown(1, "7", "P1", "s", "t", true); }, 666},
        {"email", [&] { return m_be->SendEmail("d@x", "k", "m"); }, 666},
        {"crash report", [&] { return m_be->UploadCrashReport(true, dumpPath); }, 666},
        {"crash report, missing file", [&] { return m_be->UploadCrashReport(true, missing); }, 3},
        {"log file", [&] { return m_be->SendLogFile(dumpPath, "f", false); }, 666},
        {"upgrade", [&] { return m_be->CheckPackageUpgrade("K", "1", "5.2"); }, 666},
        {"last version", [&] { return m_be->GetLastPackageVersion("P1", "1", bytes); }, 666},
        {"last version, no key", [&] { return m_be->GetLastPackageVersion("", "1", bytes); }, 666},
        {"update", [&] { return m_be->UpdatePackageVersion("P1", "1", dumpPath); }, 666},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.name;
    // The whole record is checked, not single endpoints: after Stop() even the event-log entry
    // that a failed upload otherwise sends must not appear.
    EXPECT_TRUE(m_peer.Record().isEmpty());
}
