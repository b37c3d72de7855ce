#include "tresulttext.h"

#include <gtest/gtest.h>
#include <map>

namespace {
// Qt's QNetworkReply::NetworkError enumerators, written out by hand.
const std::map<int, const char*> kQtNetworkErrors = {
    {0, "NoError"},
    {1, "ConnectionRefusedError"},
    {2, "RemoteHostClosedError"},
    {3, "HostNotFoundError"},
    {4, "TimeoutError"},
    {5, "OperationCanceledError"},
    {6, "SslHandshakeFailedError"},
    {7, "TemporaryNetworkFailureError"},
    {8, "NetworkSessionFailedError"},
    {9, "BackgroundRequestNotAllowedError"},
    {10, "TooManyRedirectsError"},
    {11, "InsecureRedirectError"},
    {99, "UnknownNetworkError"},
    {101, "ProxyConnectionRefusedError"},
    {102, "ProxyConnectionClosedError"},
    {103, "ProxyNotFoundError"},
    {104, "ProxyTimeoutError"},
    {105, "ProxyAuthenticationRequiredError"},
    {199, "UnknownProxyError"},
    {201, "ContentAccessDenied"},
    {202, "ContentOperationNotPermittedError"},
    {203, "ContentNotFoundError"},
    {204, "AuthenticationRequiredError"},
    {205, "ContentReSendError"},
    {206, "ContentConflictError"},
    {207, "ContentGoneError"},
    {299, "UnknownContentError"},
    {301, "ProtocolUnknownError"},
    {302, "ProtocolInvalidOperationError"},
    {399, "ProtocolFailure"},
    {401, "InternalServerError"},
    {402, "OperationNotImplementedError"},
    {403, "ServiceUnavailableError"},
    {499, "UnknownServerError"},
};

const std::map<int, const char*> kHttpNames = {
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

const std::map<int, const char*> kProtocolNames = {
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

QString Coded(const char* name, int code)
{
    return QString::fromLatin1(name) + QStringLiteral(" code(") + QString::number(code) + QStringLiteral(")");
}
}

TEST(ResultText, NetworkErrorsCarryQtsOwnNames)
{
    EXPECT_EQ(NetworkErrorToString(202), QStringLiteral("ContentOperationNotPermittedError"));
    EXPECT_EQ(NetworkErrorToString(12), QStringLiteral("Unknown Qt error code : 12"));
    // Every value from below the first to past the last: named exactly when Qt names it.
    for (int code = -2; code <= 600; ++code) {
        auto it = kQtNetworkErrors.find(code);
        const QString expected = it != kQtNetworkErrors.end()
                                     ? QString::fromLatin1(it->second)
                                     : QStringLiteral("Unknown Qt error code : ") + QString::number(code);
        EXPECT_EQ(NetworkErrorToString(code), expected) << code;
    }
}

TEST(ResultText, HttpResultsAreNamedWithTheirCode)
{
    EXPECT_EQ(HttpResultToString(503), QStringLiteral("HTTP_MAINTENANCE code(503)"));
    EXPECT_EQ(HttpResultToString(999), QStringLiteral(" code(999)"));
    EXPECT_EQ(HttpResultToString(-1), QStringLiteral(" code(-1)"));
    for (int code = 0; code <= 1000; ++code) {
        auto it = kHttpNames.find(code);
        EXPECT_EQ(HttpResultToString(code), Coded(it != kHttpNames.end() ? it->second : "", code)) << code;
    }
}

TEST(ResultText, ProtocolInfosAreNamedWithTheirCode)
{
    EXPECT_EQ(ProtocolInfoToString(101), QStringLiteral(" code(101)"));
    EXPECT_EQ(ProtocolInfoToString(0), QStringLiteral("NO_ERROR_NO_INFO code(0)"));
    for (int code = 0; code <= 255; ++code) {
        auto it = kProtocolNames.find(code);
        EXPECT_EQ(ProtocolInfoToString(code), Coded(it != kProtocolNames.end() ? it->second : "", code)) << code;
    }
}
