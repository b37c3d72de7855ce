/*
 * Fetches catalogues and package files, and sends activity records, e-mails, logs and package
 * uploads to the server. A typical call checks that it may run, fills a flat hash or an encoded
 * path, hands it to Execute and passes the code through MapResult with a kind that selects the
 * mapping. Answers end up in members: the two package lists, or the upgrade flags and URLs, which
 * are reset before a new request so that a failure leaves no old data. Here 666 stands for a call
 * that could not run or an answer that could not be used, and 3 for a local file problem.
 */
#include "c_tnolube.h"

#include "c_tclock.h"
#include "c_tmain.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "tjsonutils.h"
#include "tlog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cjson/cJSON.h>

namespace {
// Timeouts are in milliseconds. The upload value is far larger than the others because a whole
// file travels in one request: 7000000 ms is 7000 s, a little under two hours.
constexpr int kCatalogTimeoutMs = 35000;
constexpr int kDisconnectTimeoutMs = 10000;
constexpr int kReasonLength = 255;
constexpr int kActivityTimeoutMs = 35000;
constexpr int kEmailTimeoutMs = 35000;
constexpr int kUpgradeTimeoutMs = 35000;
constexpr int kUploadTimeoutMs = 7000000;
// Crash dumps and log archives from this size on are not sent.
constexpr qint64 kMaxUploadSize = 50000000;

// The whole file, or false when it cannot be opened or read to its end.
bool ReadUploadFile(const QString& path, QByteArray& bytes)
{
    // readAll gives no failure signal of its own and may return only part of the data. The length
    // is therefore compared with the size taken beforehand, and the error state is checked too. A
    // file that grows or shrinks between the two calls is refused as well.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    bytes = file.readAll();
    return bytes.size() == size && file.error() == QFileDevice::NoError;
}

// A URL of the upgrade answer: used as it stands when it is one, else a path on the host.
QString UpgradeUrl(const QString& value, const QString& base)
{
    if (value.isEmpty() || value.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) return value;
    return base + value;
}
}  // namespace

int C_TNoluBE::ListCatalogs(const QStringList& names)
{
    m_allPackages.clear();
    m_ownPackages.clear();
    bool failed = false;
    // Every catalogue is read even after a failure; own ones first, so that a package both
    // list lands in the own list too.
    const QStringList own = m_ownCatalogNames;
    // The call stands to the left of ||, so an earlier failure cannot skip it. Swapping the
    // operands would stop the reading at the first failed catalogue. The loop runs over a local
    // copy, which stays the same if the member changes during a request.
    for (const QString& name : own) failed = GetCatalog(name, true) != 0 || failed;
    for (const QString& name : names) failed = GetCatalog(name, false) != 0 || failed;
    // The codes of single catalogues are not kept. A 666 here can come with partly filled lists,
    // as the catalogues that were read stay in them.
    return failed ? 666 : 0;
}

int C_TNoluBE::GetCatalog(const QString& name, bool own)
{
    // The name becomes one segment of the request path, so it is checked before anything is sent
    // and encoded when the path is built.
    if (RefusesPathSegment("GetCatalog", name)) return 666;
    if (!GetHttp()) return 666;
    std::unique_ptr<s_THttpResult> answer;
    int code = Execute(s_THttpRequest::kGet, QStringLiteral("catalogs/") + EncodeUrlText(name), FlatHash(),
                       TokenQuery(), kCatalogTimeoutMs, false, &answer);
    const cJSON* json = answer ? answer->GetJSON() : nullptr;
    if (code == 0 && json) {
        // A readable answer of the wrong shape turns a successful request into 666 before the
        // mapping.
        if (!ListCatalog(cJSON_GetObjectItem(json, "catalog"), own)) code = 666;
    }
    return MapResult(code, kKindAccount);
}

bool C_TNoluBE::ListCatalog(const cJSON* catalog, bool own)
{
    // The type check comes first because the catalogue may be missing or not an object. No
    // "packages" member gives false without a log line, a member of another type gives false with
    // one, and an empty array is a valid catalogue that adds nothing.
    const cJSON* packages = cJSON_IsObject(catalog) ? cJSON_GetObjectItem(catalog, "packages") : nullptr;
    if (!packages) return false;
    if (!cJSON_IsArray(packages)) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::ListCatalog : invalid json array"));
        return false;
    }
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, packages)
    {
        const FlatHash hash = JSONToHash(element);
        // The id only serves as a validity test and is not stored. A bad entry is logged and
        // skipped, and the rest of the catalogue is still read.
        if (hash.value(QStringLiteral("id")).isEmpty()) {
            TLOG_ERROR(QStringLiteral("C_TNoluBE::ListCatalog : invalid package"));
            continue;
        }
        s_TCatalogPackage package;
        package.m_packageKey = hash.value(QStringLiteral("package_key"));
        package.m_name = hash.value(QStringLiteral("name"));
        package.m_description = hash.value(QStringLiteral("description"));
        package.m_descPackageVersion = hash.value(QStringLiteral("desc_package_version"));
        package.m_descriptionResourceUrl = hash.value(QStringLiteral("description_resource_url"));
        // The first listing of a package wins, within a catalogue and across catalogues. A package
        // already known is added to neither list, which is why ListCatalogs has to read the own
        // catalogues first. The scan covers the whole list for a new entry, so the cost grows with
        // the square of the package count.
        const bool known = std::any_of(m_allPackages.cbegin(), m_allPackages.cend(),
                                       [&](const s_TCatalogPackage& p) { return p.IsSamePackage(package); });
        if (known) continue;
        m_allPackages.append(package);
        // Own packages are a subset of m_allPackages: an entry is added here only after it went
        // into the full list.
        if (own) m_ownPackages.append(package);
    }
    return true;
}

int C_TNoluBE::DisconnectLog(const QString& reason)
{
    // With logging switched off in the room configuration this counts as success, and no request
    // is made.
    if (!m_roomConf.m_logInfo) return 0;
    if (!GetHttp()) return 666;
    C_TMain* main = C_TMain::Get();
    FlatHash body;
    body.insert(QStringLiteral("uid"), main ? main->GetConfString(QStringLiteral("uid")) : QString());
    body.insert(QStringLiteral("emitter"), ProductName());
    // The time is sent as UTC text without a zone mark, so 0 ms becomes "1970-01-01 00:00:00".
    body.insert(QStringLiteral("emitted"), QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs(), Qt::UTC)
                                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // left() cuts a longer text and returns a shorter one whole: of 300 characters the first 255
    // are sent.
    body.insert(QStringLiteral("value"), reason.left(kReasonLength));
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("logs/disconnectlog"), body, QByteArray(),
                             kDisconnectTimeoutMs, true);
    return MapResult(code, kKindLog);
}

// ---- activity statistics, e-mail, logs and packages -------------------------------------------

int C_TNoluBE::PostActivity(const QString& path, qint32 tableKey, const QString& roomId, const QString& packageKey,
                            const QString& setupName, const QString& tableName, const QString* animator)
{
    if (IsStopping()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("room_id"), roomId);
    body.insert(QStringLiteral("table_key"), QString::number(tableKey));
    body.insert(QStringLiteral("package_key"), packageKey);
    body.insert(QStringLiteral("setup_name"), setupName);
    body.insert(QStringLiteral("table_name"), tableName);
    // A null pointer leaves the key out of the body, which differs from sending "0". Only the
    // sit-down call passes a value.
    if (animator) body.insert(QStringLiteral("animator"), *animator);
    const int code = Execute(s_THttpRequest::kPost, path, body, QByteArray(), kActivityTimeoutMs, true);
    return MapResult(code, kKindList);
}

int C_TNoluBE::StatsActivityCreate(qint32 tableKey, const QString& roomId, const QString& packageKey,
                                   const QString& setupName, const QString& tableName)
{
    return PostActivity(QStringLiteral("stats/activity/create"), tableKey, roomId, packageKey, setupName, tableName,
                        nullptr);
}

int C_TNoluBE::StatsActivityGetUp(qint32 tableKey, const QString& roomId, const QString& packageKey,
                                  const QString& setupName, const QString& tableName)
{
    return PostActivity(QStringLiteral("stats/activity/get_up"), tableKey, roomId, packageKey, setupName, tableName,
                        nullptr);
}

int C_TNoluBE::StatsActivitySitDown(qint32 tableKey, const QString& roomId, const QString& packageKey,
                                    const QString& setupName, const QString& tableName, bool animator)
{
    // The flag is sent as text in both cases, so false still reaches the server as "0".
    // PostActivity copies it into the body, so the local string only has to outlive the call.
    const QString flag = animator ? QStringLiteral("1") : QStringLiteral("0");
    return PostActivity(QStringLiteral("stats/activity/sit_down"), tableKey, roomId, packageKey, setupName, tableName,
                        &flag);
}

int C_TNoluBE::SendEmail(const QString& destination, const QString& emailType, const QString& message)
{
    if (IsStopping()) return 666;
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("dest"), destination);
    body.insert(QStringLiteral("emailType"), emailType);
    body.insert(QStringLiteral("message"), message);
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("sendemail/"), body, QByteArray(), kEmailTimeoutMs,
                             false);
    return MapResult(code, kKindAccount);
}

int C_TNoluBE::UploadCrashReport(bool crashDump, const QString& path)
{
    // The file is opened here only to prove that it can be read and to get its size. SendLogFile
    // opens it again to read the content, so it must still be there by then.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::UploadCrashReport() > cannot open ") + path);
        return 3;
    }
    const qint64 size = file.size();
    file.close();
    const QString folder = crashDump ? QStringLiteral("SentData/CrashDump/prod/Qellan")
                                     : QStringLiteral("SentData/SendLog/prod/_TRANSIT_");
    // The limit itself is already too big: 49999999 bytes pass, 50000000 do not.
    if (size >= kMaxUploadSize) {
        TLOG_ERROR(QStringLiteral("C_TNoluBE::UploadCrashReport() > file too big  (more than 50Mo"));
        return 3;
    }
    // The file checks come before this one, so a missing or oversized file gives 3 even while the
    // client is stopping.
    if (IsStopping()) return 666;
    TLOG1(QStringLiteral("Send by HTTP API"));
    return SendLogFile(path, folder, crashDump);
}

int C_TNoluBE::SendLogFile(const QString& path, const QString& folder, bool crashDump)
{
    if (IsStopping()) return 666;
    const QString logKey = crashDump ? QStringLiteral("SEND_CRASHDUMP") : QStringLiteral("SEND_LOG");
    QByteArray bytes;
    // An unreadable file is not sent as an empty one: the caller would take it as delivered
    // and delete it.
    if (!ReadUploadFile(path, bytes)) {
        TLOG_ERROR(QStringLiteral("Failed to open file"));
        LogInfo(logKey, QStringLiteral("FAILED"), true);
        return 3;
    }
    FlatHash body;
    AddCredential(body);
    // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing. It grows the data by a
    // third: 30000000 bytes become 40000000 characters, which QString holds in two bytes each.
    body.insert(QStringLiteral("file"), QString::fromLatin1(bytes.toBase64()));
    // Frees the raw bytes before the long request, as the body now holds the encoded copy.
    bytes = QByteArray();
    // Only the last part of the path is sent, so "/tmp/a.log" goes out as "a.log".
    body.insert(QStringLiteral("filename"), QFileInfo(path).fileName());
    body.insert(QStringLiteral("ftppath"), folder);
    const int code =
        MapResult(Execute(s_THttpRequest::kPost, QStringLiteral("sendlog/"), body, QByteArray(), kUploadTimeoutMs, false),
                  kKindUpload);
    // The mapped code decides between OK and FAILED, so the log entry agrees with what the caller
    // gets.
    LogInfo(logKey, code == 0 ? QStringLiteral("OK") : QStringLiteral("FAILED"), true);
    return code;
}

int C_TNoluBE::CheckPackageUpgrade(const QString& packageKey, const QString& version, const QString& protocolVersion)
{
    // The results of an earlier check are dropped before the first possible return. After a 666
    // the flags are false and the URLs empty, not those of another package.
    m_upgradeOutdated = false;
    m_upgradeBanned = false;
    m_upgradeValidating = false;
    m_upgradeUrl.clear();
    m_bannedUrl.clear();
    m_validatingUrl.clear();
    if (IsStopping()) return 666;
    // All three values become path segments, so one refused value stops the request.
    for (const QString& segment : {packageKey, version, protocolVersion})
        if (RefusesPathSegment("CheckPackageUpgrade", segment)) return 666;

    const QString base = QStringLiteral("https://") + CurrentHost();
    const QString path = QStringLiteral("packages/") + EncodeUrlText(packageKey) + QStringLiteral("/upgrade/")
                         + EncodeUrlText(version) + QLatin1Char('/') + EncodeUrlText(protocolVersion);
    std::unique_ptr<s_THttpResult> answer;
    int code = Execute(s_THttpRequest::kGet, path, FlatHash(), TokenQuery(), kUpgradeTimeoutMs, false, &answer);
    if (LacksJSON(code, answer.get())) code = 666;
    // The tree is tested again because the code can still be 0 without one. The flags and URLs
    // then keep their reset values.
    if (code == 0 && answer && answer->GetJSON()) {
        const FlatHash hash = JSONToHash(answer->GetJSON());
        // Only the exact text "1" sets a flag. A missing member or a text such as "true" reads as
        // false.
        m_upgradeOutdated = hash.value(QStringLiteral("_upgrade_outdated")) == QLatin1String("1");
        m_upgradeBanned = hash.value(QStringLiteral("_upgrade_banned")) == QLatin1String("1");
        m_upgradeValidating = hash.value(QStringLiteral("_upgrade_validating")) == QLatin1String("1");
        m_upgradeUrl = UpgradeUrl(hash.value(QStringLiteral("_upgrade_urlUpgrade")), base);
        m_bannedUrl = UpgradeUrl(hash.value(QStringLiteral("_upgrade_urlBanned")), base);
        m_validatingUrl = hash.value(QStringLiteral("_upgrade_urlValidating"));
    }
    return MapResult(code, kKindAccount);
}

void C_TNoluBE::AddPackage(FlatHash& body, const QString& packageKey, const QString& version)
{
    // The package goes out as an empty object under "package", with its members as separate keys
    // that start with "_package_".
    body.insert(QStringLiteral("package"), QStringLiteral("{}"));
    body.insert(QStringLiteral("_package_package_key"), packageKey);
    body.insert(QStringLiteral("_package_version"), version);
}

int C_TNoluBE::GetLastPackageVersion(const QString& packageKey, const QString& version, QByteArray& bytes)
{
    bytes.clear();
    if (packageKey.isEmpty() || version.isEmpty()) return 666;
    if (IsStopping()) return 666;
    FlatHash body;
    AddCredential(body);
    AddPackage(body, packageKey, version);
    std::unique_ptr<s_THttpResult> answer;
    // The timeout comes from the configuration here, not from a constant of this code.
    int code = Execute(s_THttpRequest::kPost, QStringLiteral("packages/getlastversion"), body, QByteArray(),
                       m_config.m_lastVersionTimeoutMs,
                       false, &answer, true, false, true);
    if (code == 0) {
        if (answer) bytes = answer->GetBytes();
        // A success without content becomes 404 before the mapping, so an empty package is not
        // taken for a downloaded one.
        if (bytes.isEmpty()) code = 404;
    }
    return MapResult(code, kKindRaw);
}

int C_TNoluBE::UpdatePackageVersion(const QString& packageKey, const QString& version, const QString& path)
{
    if (packageKey.isEmpty() || version.isEmpty()) return 666;
    if (!GetHttp()) return 666;
    QByteArray bytes;
    // An unreadable file ends the call with 3 before a body is built, so no empty version is
    // uploaded.
    if (!ReadUploadFile(path, bytes)) {
        TLOG_ERROR(QStringLiteral("UpdatePackageVersion() > Failed to open file"));
        return 3;
    }
    FlatHash body;
    body.insert(QStringLiteral("auth_token"), m_authToken);
    body.insert(QStringLiteral("file"), QString::fromLatin1(bytes.toBase64()));
    bytes = QByteArray();
    AddPackage(body, packageKey, version);
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("packages/updateversion"), body, QByteArray(),
                             kUploadTimeoutMs, false, nullptr, false, true, false);
    return MapResult(code, kKindRaw);
}
