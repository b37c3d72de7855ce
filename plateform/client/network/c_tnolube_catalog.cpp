#include "c_tnolube.h"

#include "c_tclock.h"
#include "c_tmain.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tjsonutils.h"
#include "tlog.h"

#include <QDateTime>

#include <algorithm>

#include <cjson/cJSON.h>

namespace {
constexpr int kCatalogTimeoutMs = 35000;
constexpr int kDisconnectTimeoutMs = 10000;
constexpr int kReasonLength = 255;
}  // namespace

int C_TNoluBE::ListCatalogs(const QStringList& names)
{
    m_allPackages.clear();
    m_ownPackages.clear();
    bool failed = false;
    // Every catalogue is read even after a failure; own ones first, so that a package both
    // list lands in the own list too.
    const QStringList own = m_ownCatalogNames;
    for (const QString& name : own) failed = GetCatalog(name, true) != 0 || failed;
    for (const QString& name : names) failed = GetCatalog(name, false) != 0 || failed;
    return failed ? 666 : 0;
}

int C_TNoluBE::GetCatalog(const QString& name, bool own)
{
    if (RefusesPathSegment("GetCatalog", name)) return 666;
    if (!GetHttp()) return 666;
    std::unique_ptr<s_THttpResult> answer;
    int code = Execute(s_THttpRequest::kGet, QStringLiteral("catalogs/") + EncodeUrlText(name), FlatHash(),
                       TokenQuery(), kCatalogTimeoutMs, false, &answer);
    const cJSON* json = answer ? answer->GetJSON() : nullptr;
    if (code == 0 && json) {
        if (!ListCatalog(cJSON_GetObjectItem(json, "catalog"), own)) code = 666;
    }
    return MapResult(code, kKindAccount);
}

bool C_TNoluBE::ListCatalog(const cJSON* catalog, bool own)
{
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
        const bool known = std::any_of(m_allPackages.cbegin(), m_allPackages.cend(),
                                       [&](const s_TCatalogPackage& p) { return p.IsSamePackage(package); });
        if (known) continue;
        m_allPackages.append(package);
        if (own) m_ownPackages.append(package);
    }
    return true;
}

int C_TNoluBE::DisconnectLog(const QString& reason)
{
    if (!m_roomConf.m_logInfo) return 0;
    if (!GetHttp()) return 666;
    C_TMain* main = C_TMain::Get();
    FlatHash body;
    body.insert(QStringLiteral("uid"), main ? main->GetConfString(QStringLiteral("uid")) : QString());
    body.insert(QStringLiteral("emitter"), ProductName());
    body.insert(QStringLiteral("emitted"), QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs(), Qt::UTC)
                                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    body.insert(QStringLiteral("value"), reason.left(kReasonLength));
    const int code = Execute(s_THttpRequest::kPost, QStringLiteral("logs/disconnectlog"), body, QByteArray(),
                             kDisconnectTimeoutMs, true);
    return MapResult(code, kKindLog);
}
