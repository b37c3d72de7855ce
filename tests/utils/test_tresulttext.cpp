#include "tresulttext.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {
// A coded text is "<name> code(<code>)", the name empty for a code the table does not know.
// Returns the name part, or a null string (and a failure) when the shape is wrong.
QString NameOf(const QString& text, int code)
{
    const QString suffix = QStringLiteral(" code(") + QString::number(code) + QLatin1Char(')');
    EXPECT_TRUE(text.endsWith(suffix)) << qPrintable(text);
    return text.endsWith(suffix) ? text.left(text.size() - suffix.size()) : QString();
}

// Walks the codes, checks each text's shape and returns the names given, in code order;
// a name given twice fails.
template <class F>
QStringList NamesOver(int from, int to, F text)
{
    QStringList names;
    QSet<QString> seen;
    for (int code = from; code <= to; ++code) {
        const QString name = NameOf(text(code), code);
        if (name.isEmpty()) continue;
        EXPECT_FALSE(seen.contains(name)) << qPrintable(name) << " twice, at " << code;
        seen.insert(name);
        names << name;
    }
    return names;
}
}  // namespace

TEST(ResultText, NetworkErrorsCarryQtsOwnNames)
{
    // Spot values, a gap in Qt's numbering among them.
    EXPECT_EQ(NetworkErrorToString(0), QStringLiteral("NoError"));
    EXPECT_EQ(NetworkErrorToString(99), QStringLiteral("UnknownNetworkError"));
    EXPECT_EQ(NetworkErrorToString(202), QStringLiteral("ContentOperationNotPermittedError"));
    EXPECT_EQ(NetworkErrorToString(499), QStringLiteral("UnknownServerError"));
    EXPECT_EQ(NetworkErrorToString(12), QStringLiteral("Unknown Qt error code : 12"));
    EXPECT_EQ(NetworkErrorToString(-1), QStringLiteral("Unknown Qt error code : -1"));

    // Every value from below the first to past the last: a name or the unknown text, each
    // name once; Qt 5.15 names 34 values.
    const QString unknown = QStringLiteral("Unknown Qt error code : ");
    QSet<QString> names;
    for (int code = -2; code <= 600; ++code) {
        const QString text = NetworkErrorToString(code);
        if (text == unknown + QString::number(code)) continue;
        EXPECT_FALSE(text.isEmpty() || text.startsWith(unknown) || text.contains(QLatin1Char(' '))) << code;
        EXPECT_FALSE(names.contains(text)) << qPrintable(text);
        names.insert(text);
    }
    EXPECT_EQ(names.size(), 34);
}

TEST(ResultText, HttpResultsAreNamedWithTheirCode)
{
    // The names are the back end's, misspellings included.
    EXPECT_EQ(HttpResultToString(200), QStringLiteral("HTTP_OK code(200)"));
    EXPECT_EQ(HttpResultToString(401), QStringLiteral("HTTP_AUTHENTICAION_REQUIRED code(401)"));
    EXPECT_EQ(HttpResultToString(415), QStringLiteral("HTTP_PACKAGE_NOT_UPDAATER code(415)"));
    EXPECT_EQ(HttpResultToString(503), QStringLiteral("HTTP_MAINTENANCE code(503)"));
    EXPECT_EQ(HttpResultToString(506), QStringLiteral("HTTP_DIFFERENT_VERSION code(506)"));
    EXPECT_EQ(HttpResultToString(202), QStringLiteral(" code(202)"));
    EXPECT_EQ(HttpResultToString(999), QStringLiteral(" code(999)"));
    EXPECT_EQ(HttpResultToString(-1), QStringLiteral(" code(-1)"));

    const QStringList names = NamesOver(0, 1000, HttpResultToString);
    for (const QString& name : names) EXPECT_TRUE(name.startsWith(QLatin1String("HTTP_"))) << qPrintable(name);
    EXPECT_EQ(names.size(), 15);
}

TEST(ResultText, ProtocolInfosAreNamedWithTheirCode)
{
    EXPECT_EQ(ProtocolInfoToString(0), QStringLiteral("NO_ERROR_NO_INFO code(0)"));
    EXPECT_EQ(ProtocolInfoToString(5), QStringLiteral("INFO_USER_DESACTIVATED code(5)"));
    EXPECT_EQ(ProtocolInfoToString(10), QStringLiteral("INFO_USERDOESNT_EXISTS code(10)"));
    EXPECT_EQ(ProtocolInfoToString(25), QStringLiteral("INFO_DOCUMENT_OFFICE_ERROR code(25)"));
    EXPECT_EQ(ProtocolInfoToString(99), QStringLiteral("INFO_SESSION_CLOSE code(99)"));
    EXPECT_EQ(ProtocolInfoToString(104), QStringLiteral("ERROR_END_SESSION_DISCONNECTED code(104)"));
    EXPECT_EQ(ProtocolInfoToString(26), QStringLiteral(" code(26)"));
    EXPECT_EQ(ProtocolInfoToString(101), QStringLiteral(" code(101)"));

    // Each name is an info or a session end.
    const QStringList names = NamesOver(0, 255, ProtocolInfoToString);
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(QLatin1String("INFO_")) || name.startsWith(QLatin1String("ERROR_")) ||
                    name == QLatin1String("NO_ERROR_NO_INFO"))
            << qPrintable(name);
    EXPECT_EQ(names.size(), 31);
}
