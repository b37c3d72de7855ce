/*
 * Turns a status code and an answer body into a result that callers can test against 0. Building a
 * result can also change the host pool and start a network check, through the rule both
 * constructors apply.
 */
#include "s_thttpresult.h"

#include "c_thttp.h"
#include "tapihostpool.h"

#include <cjson/cJSON.h>

s_THttpResult::s_THttpResult(int code, const QString& body)
    : m_code(ApplyResultRule(code))
{
    if (body.isEmpty()) return;
    // cJSON refuses trees nested deeper than its limit: such an answer has no tree.
    const QByteArray text = body.toUtf8();
    m_json = cJSON_ParseWithLength(text.constData(), size_t(text.size()));
}

s_THttpResult::s_THttpResult(int code, const QByteArray& bytes)
    : m_code(ApplyResultRule(code))
    , m_bytes(bytes)
{
}

s_THttpResult::~s_THttpResult()
{
    cJSON_Delete(m_json);
}

int s_THttpResult::ApplyResultRule(int code)
{
    const int incoming = code;
    if (code == 0) code = 1;
    if ((incoming == 0 || incoming == 1 || incoming == 2 || incoming == 501) && C_THttp::HasFullNetworkAccess()) {
        MarkCurrentHostFailed();
        C_THttp::ReCheckNetwork();
    }
    // This comes after the 0 to 1 step; the other way round, a 200 would become 0 and then 1, a
    // failure.
    if (code == 200 || code == 201) code = 0;
    return code;
}
