// The core-to-window records: each one's text as the core writes it and as the window reads it
// back, the field counts the window checks, and the number kinds' edges.
#include "s_tguiconf.h"
#include "s_tguicontactlist.h"
#include "s_tguicontactpseudo.h"
#include "s_tguidownloadprogress.h"
#include "s_tguiloginresult.h"
#include "s_tguiprogress.h"
#include "s_tguiproxydetected.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
const QString kSep = TGuiMessage::kFieldSeparator;

QString Joined(const QStringList& fields)
{
    return fields.join(kSep);
}
}  // namespace

TEST(GuiRecords, EachRecordWritesItsFieldsInOrderAndReadsThemBack)
{
    struct S_TCase
    {
        const char* name;
        int fieldCount;
        QString text;                                 // as the core writes it
        std::function<QString(const QString&)> read;  // read back, then written again
    };
    S_TGuiConf conf;
    conf.m_login = "a@b";
    conf.m_password = "pw";
    conf.m_rememberPassword = 1;
    conf.m_microVolume = 70;
    conf.m_language = "fr";
    conf.m_proxyType = 10;
    conf.m_proxyHost = "h";
    conf.m_proxyPort = 3128;
    conf.m_soundInvite = 1;
    conf.m_serverPort = 8443;
    S_TGuiLoginResult account;
    account.m_contactRoom = "room";
    account.m_email = "e@f";
    account.m_phone = "06";
    account.m_daysToConfirm = 3;
    S_TGuiContactList list;
    list.m_count = 3;  // one more than listed: a blocked contact
    list.Add("x@y", "xy");
    list.Add("inv@z", QString());

    const QList<S_TCase> cases = {
        {"conf", 24,
         Joined({"a@b", "", "", "pw", "", "1", "70", "0", "0", "0", "fr", "0", "0", "10", "h", "3128", "", "", "0",
                 "1", "0", "0", "0", "8443"})
             + kSep,
         [](const QString& t) { S_TGuiConf r; EXPECT_TRUE(r.FromText(t)); return r.ToText(); }},
        {"login", 8, Joined({"room", "e@f", "", "", "", "", "06", "3"}),
         [](const QString& t) { S_TGuiLoginResult r; EXPECT_TRUE(r.FromText(t)); return r.ToText(); }},
        {"contacts", 1, Joined({"3", "x@y", "xy", "inv@z", ""}) + kSep,
         [](const QString& t) {
             S_TGuiContactList r;
             EXPECT_TRUE(r.FromText(t));
             // The terminator reads as one empty entry more; writing it back drops it again.
             EXPECT_EQ(r.m_entries.size(), 5);
             r.m_entries.removeLast();
             return r.ToText();
         }},
        {"pseudo", 2, Joined({"m@n", "nick"}),
         [](const QString& t) { S_TGuiContactPseudo r; EXPECT_TRUE(r.FromText(t)); return r.ToText(); }},
        {"download", 2, Joined({"2", "0.333333"}),
         [](const QString& t) { S_TGuiDownloadProgress r; EXPECT_TRUE(r.FromText(t)); return r.ToText(); }},
        {"proxy", 2, Joined({"proxy.host", "8080"}),
         [](const QString& t) { S_TGuiProxyDetected r; EXPECT_TRUE(r.FromText(t)); return r.ToText(); }},
        {"progress", 2, Joined({"-1", "40"}),
         [](const QString& t) { S_TGuiProgress r; EXPECT_TRUE(r.FromText(t)); return r.ToText(); }},
    };
    const QList<QString> written = {conf.ToText(),
                                    account.ToText(),
                                    list.ToText(),
                                    S_TGuiContactPseudo("m@n", "nick").ToText(),
                                    S_TGuiDownloadProgress(2, 1.0 / 3.0).ToText(),
                                    S_TGuiProxyDetected("proxy.host", 8080).ToText(),
                                    S_TGuiProgress(-1, 40).ToText()};
    const QList<int> counts = {S_TGuiConf::FieldCount(),          S_TGuiLoginResult::FieldCount(),
                               S_TGuiContactList::FieldCount(),   S_TGuiContactPseudo::FieldCount(),
                               S_TGuiDownloadProgress::FieldCount(), S_TGuiProxyDetected::FieldCount(),
                               S_TGuiProgress::FieldCount()};
    ASSERT_EQ(written.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const S_TCase& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counts[i], c.fieldCount);
        EXPECT_EQ(written[i], c.text);
        EXPECT_EQ(c.read(c.text), c.text);
    }
}

TEST(GuiRecords, ATextShortOfTheListLeavesTheRecordAsItWas)
{
    S_TGuiConf conf;
    conf.m_login = "kept";
    conf.m_microVolume = 5;
    QStringList fields = S_TGuiConf().ToText().split(kSep);
    fields.removeLast();  // the terminator
    fields[0] = "new";
    fields[6] = "80";
    fields.removeLast();  // 23 fields
    EXPECT_FALSE(conf.FromText(Joined(fields)));
    EXPECT_EQ(conf.m_login, "kept");
    EXPECT_EQ(conf.m_microVolume, 5);
    // 24 fields without the terminator are enough.
    fields << "443";
    ASSERT_TRUE(conf.FromText(Joined(fields)));
    EXPECT_EQ(conf.m_login, "new");
    EXPECT_EQ(conf.m_microVolume, 80);
    EXPECT_EQ(conf.m_serverPort, 443);

    S_TGuiProgress progress(7, 9);
    EXPECT_FALSE(progress.FromText("12"));
    EXPECT_EQ(progress.m_done, 7);
    // The contact list needs only its count; an empty text is a count of 0.
    S_TGuiContactList list;
    list.m_count = 4;
    EXPECT_TRUE(list.FromText(QString()));
    EXPECT_EQ(list.m_count, 0);
    EXPECT_TRUE(list.m_entries.isEmpty());
}

TEST(GuiRecords, NumbersReadAsTheWindowReadsThem)
{
    // Int reads as QString::toInt: beyond the i32 range, or not a number, it is 0; Int64 keeps
    // the whole number; Ratio reads as a float.
    struct S_TCase
    {
        const char* text;
        qint64 asInt;
        qint64 asInt64;
    };
    const QList<S_TCase> cases = {
        {"42", 42, 42},         {"-1", -1, -1},   {"2147483647", 2147483647, 2147483647},
        {"2147483648", 0, 2147483648LL}, {"4294967295", 0, 4294967295LL}, {"x", 0, 0}, {"", 0, 0},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.text);
        S_TGuiProgress progress;
        ASSERT_TRUE(progress.FromText(QString::fromLatin1(c.text) + kSep + "0"));
        EXPECT_EQ(progress.m_done, c.asInt);
        S_TGuiContactList list;
        ASSERT_TRUE(list.FromText(QString::fromLatin1(c.text)));
        EXPECT_EQ(list.m_count, c.asInt64);
    }
    // The core's options are unsigned and written as stored, past the i32 range too.
    S_TGuiConf conf;
    conf.m_serverPort = 4294967295LL;
    EXPECT_TRUE(conf.ToText().endsWith(kSep + "4294967295" + kSep));
    S_TGuiDownloadProgress download;
    ASSERT_TRUE(download.FromText(Joined({"1", "0.1"})));
    EXPECT_EQ(download.m_ratio, double(0.1f));
    EXPECT_EQ(S_TGuiDownloadProgress(1, 0.1234567).ToText(), Joined({"1", "0.123457"}));
}
