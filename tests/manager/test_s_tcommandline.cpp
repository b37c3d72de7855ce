/*
 * Checks how a list of raw arguments becomes flags, link values and a file path. Each row of a
 * table pairs the arguments with the complete result, built by Expect(), and one loop parses the
 * row and compares every field, so a value that lands in the wrong field is caught too. A separate
 * test covers the first argument, the program's own path, which is treated differently from the
 * rest.
 */
#include "s_tcommandline.h"

#include <gtest/gtest.h>

namespace {
struct S_TCase
{
    const char* name;
    // Kept as bytes, not QString, so that a row can hold invalid UTF-8.
    QList<QByteArray> arguments;  // after the program's path
    S_TCommandLine expected;
};

// Fields not named keep their defaults, so a row also states what must stay unset.
S_TCommandLine Expect(std::initializer_list<std::pair<const char*, QString>> values, bool restart = false,
                      bool hide = false, bool maximize = false)
{
    S_TCommandLine line;
    line.restart = restart;
    line.hide = hide;
    line.maximize = maximize;
    for (const auto& [key, value] : values) {
        const QString k = QString::fromLatin1(key);
        // A key that matches none of these is dropped silently, so a misspelt one leaves its field
        // at the default.
        if (k == "file") line.filePath = value;
        if (k == "link") line.link = value;
        if (k == "code") line.code = value;
        if (k == "package") line.privatePackage = value;
        if (k == "token") line.authToken = value;
    }
    return line;
}
}

TEST(CommandLine, ParsesFlagsUrlsAndTheFirstFile)
{
    // The slash counts: 1 + 254 gives 255 characters, the longest file path taken, and one more is
    // ignored.
    const QByteArray at255 = "/" + QByteArray(254, 'a');
    const QByteArray at256 = "/" + QByteArray(255, 'a');
    const S_TCase cases[] = {
        {"nothing", {}, Expect({})},
        {"flags anywhere", {"/hide", "/restart", "/maximize"}, Expect({}, true, true, true)},
        {"flags are case-sensitive", {"/HIDE"}, Expect({{"file", "/HIDE"}})},
        {"url with both keys", {"qellan:///?privatepackage=P&auth_token=T"}, Expect({{"package", "P"}, {"token", "T"}})},
        {"scheme in capitals", {"QELLAN://?link=L1&code=C9"}, Expect({{"link", "L1"}, {"code", "C9"}})},
        {"keys are case-sensitive", {"Qellan://?LINK=L"}, Expect({})},
        {"last key runs to the end", {"Qellan://?code=C&link=a/b?c"}, Expect({{"code", "C"}, {"link", "a/b?c"}})},
        {"empty value", {"Qellan://?link=&code=X"}, Expect({{"code", "X"}})},
        {"an & before the key is no delimiter", {"Qellan://?x=1&y=2&link=L"}, Expect({{"link", "L"}})},
        {"no percent-decoding", {"Qellan://?link=a%20b"}, Expect({{"link", "a%20b"}})},
        {"second url like the first", {"Qellan://?link=A&code=1", "Qellan://?link=B"}, Expect({{"link", "B"}, {"code", "1"}})},
        {"url then files", {"Qellan://?link=L", "/a/b.nlso", "/c/d.nlso"}, Expect({{"link", "L"}, {"file", "/a/b.nlso"}})},
        {"file then url: url ignored", {"/a/b.nlso", "Qellan://?link=L"}, Expect({{"file", "/a/b.nlso"}})},
        {"backslashes become slashes", {"C:\\x\\p.nlso"}, Expect({{"file", "C:/x/p.nlso"}})},
        {"255 characters taken", {at255}, Expect({{"file", QString::fromLatin1(at255)}})},
        {"256 characters ignored", {at256, "/b.nlso"}, Expect({{"file", "/b.nlso"}})},
        {"other scheme is a file", {"http://?link=L"}, Expect({{"file", "http://?link=L"}})},
        {"invalid UTF-8 replaced", {QByteArray("/\xff.nlso")}, Expect({{"file", QString::fromUtf8("/\xff.nlso")}})},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Parse() expects the program's path first; without it, a row's first argument would take
        // that place and never count as a file.
        QList<QByteArray> arguments = {"/usr/bin/Qellan"};
        arguments += c.arguments;
        const S_TCommandLine got = S_TCommandLine::Parse(arguments);
        EXPECT_EQ(got.restart, c.expected.restart);
        EXPECT_EQ(got.hide, c.expected.hide);
        EXPECT_EQ(got.maximize, c.expected.maximize);
        EXPECT_EQ(got.filePath, c.expected.filePath);
        EXPECT_EQ(got.link, c.expected.link);
        EXPECT_EQ(got.code, c.expected.code);
        EXPECT_EQ(got.privatePackage, c.expected.privatePackage);
        EXPECT_EQ(got.authToken, c.expected.authToken);
    }
}

TEST(CommandLine, TheProgramsOwnPathIsNeverAFileButMayCarryAFlag)
{
    EXPECT_TRUE(S_TCommandLine::Parse({"/usr/bin/Qellan"}).filePath.isEmpty());
    // A flag is recognised even in first place, where a file path is not.
    EXPECT_TRUE(S_TCommandLine::Parse({"/restart"}).restart);
}
