/*
 * Puts numeric result codes into words for the log. Back-end and room-server codes are looked up
 * in two constant tables by one shared template, while network errors are named through Qt's own
 * enum data. In each case a code that has no name still shows its number, so a log line does not
 * lose it.
 */
#include "tresulttext.h"

#include <QMetaEnum>
#include <QNetworkReply>

namespace {
// The name points to a string literal, which lives as long as the program, so the tables can be
// compile-time constants.
struct S_TCodeName
{
    int code;
    const char* name;
};

constexpr S_TCodeName kHttpResults[] = {
    {200, "HTTP_OK"},
    {201, "HTTP_CREATE_OK"},
    {401, "HTTP_AUTHENTICAION_REQUIRED"},
    {403, "HTTP_ACCESS_FORBIDEN"},
    {404, "HTTP_NOT_FOUND"},
    {408, "HTTP_NO_SESSION"},
    {409, "HTTP_ALREADY_IN_SESSION"},
    {410, "HTTP_EXPIRED"},
    {415, "HTTP_PACKAGE_NOT_UPDAATER"},
    {422, "HTTP_NOT_PERFORMED"},
    {502, "HTTP_MAINTENANCE_2"},
    {503, "HTTP_MAINTENANCE"},
    {504, "HTTP_NO_SERVER"},
    {505, "HTTP_DIFFERENT_PROTOCOL"},
    {506, "HTTP_DIFFERENT_VERSION"},
};

// The numbers jump from 25 to 99 and skip 101, so the code is stored beside its name and cannot
// serve as an index.
constexpr S_TCodeName kProtocolInfos[] = {
    {0, "NO_ERROR_NO_INFO"},
    {1, "INFO_SESSION_FULL"},
    {2, "INFO_SESSION_SLOT_FULL"},
    {3, "INFO_USER_ALREADY_EXISTS"},
    {4, "INFO_USER_BANNED"},
    {5, "INFO_USER_DESACTIVATED"},
    {6, "INFO_USER_CLOSED"},
    {7, "INFO_USER_INVALID"},
    {8, "INFO_SESSION_DOESNT_EXISTS"},
    {9, "INFO_CLIENT_DOESNT_EXISTS"},
    {10, "INFO_USERDOESNT_EXISTS"},
    {11, "INFO_SERVER_DOESNT_EXISTS"},
    {12, "INFO_MAX_CLIENT_REACHED"},
    {13, "INFO_MAX_SESSION_REACHED"},
    {14, "INFO_LOGICAL_SEQUENCE_TIMEOUT"},
    {15, "INFO_SERVER_SHUTDOWN"},
    {16, "INFO_SESSION_SHUTDOWN"},
    {17, "INFO_CLIENT_SHUTDOWN"},
    {18, "INFO_MAX_CLIENT_PER_USER_REACHED"},
    {19, "INFO_NO_SERVER"},
    {20, "INFO_MAXIMUM_PAGE_REACH"},
    {21, "INFO_TOO_BIG_DOCUMENT"},
    {22, "INFO_NOT_SUPPORTED_DOCUMENT"},
    {23, "INFO_OBSOLETE_BACKUP"},
    {24, "INFO_DOCUMENT_PROTECTED"},
    {25, "INFO_DOCUMENT_OFFICE_ERROR"},
    {99, "INFO_SESSION_CLOSE"},
    {100, "ERROR_END_SESSION"},
    {102, "ERROR_END_SESSION_BY_OWNER"},
    {103, "ERROR_END_SESSION_KICK_BY_OWNER"},
    {104, "ERROR_END_SESSION_DISCONNECTED"},
};

// The array is taken by reference so that its length is deduced and the loop covers each entry,
// also after one is added. 404 in the first table gives "HTTP_NOT_FOUND code(404)".
template <size_t N>
QString NamedCode(const S_TCodeName (&table)[N], int code)
{
    QString name;
    for (const S_TCodeName& entry : table) {
        if (entry.code == code) {
            name = QLatin1String(entry.name);
            break;
        }
    }
    return name + QStringLiteral(" code(") + QString::number(code) + QStringLiteral(")");
}
}

QString NetworkErrorToString(int code)
{
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // valueToKey returns null for a number outside the enum, which leads to the fallback text
    // below.
    if (const char* key = errors.valueToKey(code)) return QLatin1String(key);
    return QStringLiteral("Unknown Qt error code : ") + QString::number(code);
}

QString HttpResultToString(int code)
{
    return NamedCode(kHttpResults, code);
}

QString ProtocolInfoToString(int code)
{
    return NamedCode(kProtocolInfos, code);
}
