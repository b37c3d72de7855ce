// The private chats' month files: what a line writes, what a chat reloads, and what damaged
// or foreign files give.
#include "c_tchathistory.h"
#include "c_tchatinstance.h"
#include "c_tchatline.h"
#include "c_tmain.h"
#include "c_tsynchchat.h"
#include "c_ttestclock.h"
#include "tchattestsupport.h"
#include "tcontrollerreset.h"
#include "tloglevellines.h"

#include <QJsonDocument>
#include <QJsonArray>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

using namespace ChatTest;

namespace {
constexpr quint64 kHistoryOwn = 0x1a2b;
// Shows up in hexadecimal in two places: as uid "1f" in the lines and in the file name
// chat_1f.txt.
constexpr quint64 kHistoryContact = 0x1f;
}  // namespace

// Gives each test a running controller on a test clock that stands at 10:00 on 16 December 2026,
// Kolkata time. Tests prepare month files with Write, open a chat with PrivateChat, and compare
// both the lines in memory and the bytes on disk.
class ChatHistoryFiles : public ::testing::Test
{
protected:
    ChatHistoryFiles() { TestSupport::MarkHome(); }
    // This body runs before the members are destroyed, so the controller ends while the test clock
    // is still in place.
    ~ChatHistoryFiles() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = StartController(*m_clock);
        // Takes away what the start logged, so that tests which count log lines begin from none.
        TestLogLines::TakeLevelAndText();
    }
    // A private chat with kHistoryContact, its months loaded.
    std::unique_ptr<C_TChatInstance> PrivateChat(quint64 contact = kHistoryContact)
    {
        auto chat = std::make_unique<C_TChatInstance>(kHistoryOwn);
        // With 0 the chat gets neither a member nor a contact id, and its lines go to chat_0.txt.
        if (contact != 0) {
            chat->AddMember(contact);
            chat->SetContactId(contact);
        }
        // Has to come after SetContactId, because the id is part of the file name. It also turns
        // writing on: a chat that skips this call keeps its lines in memory only.
        chat->LoadHistory();
        return chat;
    }
    // Message texts in the order the history holds them, newest first.
    static QStringList Texts(const C_TChatInstance& chat)
    {
        QStringList texts;
        for (const C_TChatLine& line : chat.GetHistory()->GetLines()) texts << line.m_text;
        return texts;
    }

    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
};

TEST_F(ChatHistoryFiles, LinesAppendToTheMonthFileInLocalTime)
{
    auto chat = PrivateChat();
    // 04:30 UTC is 10:00 in Kolkata, and zone 255 is stored as "ff", the default zone of Object().
    chat->ReceiveMessage(kHistoryContact, "hi", Utc(2026, 12, 16, 4, 30, 0), 255);
    m_clock->Advance(5000);
    chat->ReceiveMessage(kHistoryContact, "yo", Utc(2026, 12, 16, 4, 30, 5), 255);

    // The second append puts a separator where the closing bracket stood and closes the array
    // again, so the file is one valid JSON array after each line.
    const QByteArray expected = "[\n" + Object("2026.12.16 10:00:00", "hi", "1f") + "\n,\n" +
                                Object("2026.12.16 10:00:05", "yo", "1f") + "\n]";
    const QByteArray bytes = Read(MonthFile(2026, 12, kHistoryContact));
    EXPECT_EQ(bytes, expected);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(document.array().size(), 2);

    // A chat opened again reads them back, newest first.
    chat.reset();
    auto again = PrivateChat();
    EXPECT_EQ(Texts(*again), QStringList({"yo", "hi"}));
    EXPECT_FALSE(again->HasOlderHistory());
    EXPECT_EQ(again->GetHistoryYear(), 2026);
    EXPECT_EQ(again->GetHistoryMonth(), 12);
}

TEST_F(ChatHistoryFiles, OlderHistoryMeansAMonthBeforeThePreviousOne)
{
    // The line's own time says October in both files written below. The November file still does
    // not count as older, so the folder decides and not the time inside.
    const QByteArray one = "[\n" + Object("2026.10.01 10:00:00", "old", "1f") + "\n]";
    ASSERT_TRUE(Write(MonthFile(2026, 11, kHistoryContact), one));
    EXPECT_FALSE(PrivateChat()->HasOlderHistory()) << "November is the previous month";
    ASSERT_TRUE(Write(MonthFile(2026, 10, kHistoryContact), one));
    auto chat = PrivateChat();
    EXPECT_TRUE(chat->HasOlderHistory());
    EXPECT_EQ(Texts(*chat), QStringList({"old", "old"})) << "every month since 2015 is read";
    // Folders whose names are no numbers read as year or month 0.
    QDir().mkpath(SaveFolder() + "misc/x");
    // The October file lies before November. The next check gives false for October itself, so the
    // month passed in is not counted, and the empty misc/x folder does not count either.
    EXPECT_TRUE(C_TChatHistory::HasOlderHistory(2026, 11, kHistoryContact));
    EXPECT_FALSE(C_TChatHistory::HasOlderHistory(2026, 10, kHistoryContact));
    ASSERT_TRUE(Write(SaveFolder() + "misc/x/chat_1f.txt", one));
    // "misc/x" reads as year 0, month 0, which is before January 2015, so a chat file in it is
    // found as older history.
    EXPECT_TRUE(C_TChatHistory::HasOlderHistory(2015, 1, kHistoryContact));
}

// A file fails as a whole only when it does not parse or its top level is no array. Inside an
// array, an element that is no object is logged and skipped, while type-3 lines and empty texts
// are dropped without a log line; in these cases the load still returns true.
TEST_F(ChatHistoryFiles, LoadFileTable)
{
    const QByteArray line = Object("2026.12.01 09:00:00", "m", "2");
    const struct
    {
        const char* name;
        QByteArray content;
        bool result;
        QStringList texts;  // newest first
        const char* logged;  // ERROR text's end, or ""
    } rows[] = {
        {"empty array", "[]", true, {}, ""},
        {"an object", "{}", false, {}, " not a JSON array"},
        {"not JSON", "[{\"msg\":", false, {}, " invalid JSON"},
        {"number then object", "[1," + line + "]", true, {"m"}, "C_TChatLine::Deserialize() > invalid JSON object line"},
        {"names in mixed case", "[{\"MSG\":\"a\",\"Zone\":\"3\",\"TIME\":\"2026.12.01 09:00:00\"}]", true, {"a"}, ""},
        {"a type-3 line", "[" + Object("2026.12.01 09:00:00", "j", "2", "ff", "3") + "]", true, {}, ""},
        {"an empty text", "[" + Object("2026.12.01 09:00:00", "", "2") + "]", true, {}, ""},
        {"file order", "[" + Object("2026.12.01 09:00:00", "a", "2") + "," + Object("2026.12.01 09:00:01", "b", "2") + "]",
         true, {"b", "a"}, ""},
        {"nesting past the parser's limit", QByteArray(2000, '[') + QByteArray(2000, ']'), false, {}, " invalid JSON"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = SaveFolder() + "load.txt";
        ASSERT_TRUE(Write(path, row.content));
        // A fresh history for each row, so lines of an earlier row cannot stay behind.
        C_TChatHistory history;
        EXPECT_EQ(history.LoadFile(path, nullptr), row.result);
        QStringList texts;
        for (const C_TChatLine& l : history.GetLines()) texts << l.m_text;
        EXPECT_EQ(texts, row.texts);
        const QStringList log = TestLogLines::TakeLevelAndText();
        // The first character is 0 for "", the rows that must log nothing. The others must log
        // exactly one line; only its end is compared, as the text before it may hold the path.
        if (*row.logged) {
            ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
            EXPECT_TRUE(log[0].startsWith("ERROR ")) << log[0].toStdString();
            EXPECT_TRUE(log[0].endsWith(QString::fromLatin1(row.logged))) << log[0].toStdString();
        } else {
            EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
        }
    }
}

// Each member is read only as a string that fits its field; anything else keeps the default.
TEST_F(ChatHistoryFiles, MembersThatDoNotParseKeepTheirDefault)
{
    // Numbers are read as hexadecimal strings: zone "a" is 10. "1ff" is too large for an 8-bit
    // zone and 17 digits are too many for a 64-bit uid, so both keep their defaults, 255 and 0,
    // whereas 16 times "f" just fits. A JSON number or true in place of a string is ignored in the
    // same way.
    const struct
    {
        const char* json;
        int type;
        quint64 uid;
        int zone;
        bool timeValid;
    } rows[] = {
        {R"({"zone":3,"uid":"1f","msg":"x"})", 0, 0x1f, 255, false},
        {R"({"zone":"1ff","msg":"x"})", 0, 0, 255, false},
        {R"({"zone":"zz","uid":"zz","msg":"x"})", 0, 0, 255, false},
        {R"({"uid":"11111111111111111","msg":"x"})", 0, 0, 255, false},
        {R"({"uid":"ffffffffffffffff","zone":"a","msg":"x"})", 0, 0xffffffffffffffffULL, 10, false},
        {R"({"time":"16.12.2026 10:00","msg":"x"})", 0, 0, 255, false},
        {R"({"time":"2026.12.16 10:00:00","type":"2","msg":"x"})", 2, 0, 255, true},
        {R"({"msg":["x"],"type":true})", 0, 0, 255, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        cJSON* value = cJSON_Parse(row.json);
        ASSERT_NE(value, nullptr);
        C_TChatLine line;
        // A bad member does not fail the line. That differs from an element that is no object at
        // all, such as the 1 in LoadFileTable, which is reported as an error.
        EXPECT_TRUE(line.Deserialize(value));
        // The test owns the parsed tree and frees it before the checks, so the line has to hold
        // its own values by then.
        cJSON_Delete(value);
        EXPECT_EQ(line.m_type, row.type);
        EXPECT_EQ(line.m_senderId, row.uid);
        EXPECT_EQ(line.m_zone, row.zone);
        EXPECT_EQ(line.m_time.isValid(), row.timeValid);
    }
}

TEST_F(ChatHistoryFiles, AFolderInPlaceOfTheFileKeepsTheLineInMemory)
{
    // Creates a directory with the very name of the month file, which makes opening it for writing
    // fail.
    QDir().mkpath(MonthFile(2026, 12, kHistoryContact));
    auto chat = PrivateChat();
    EXPECT_EQ(Texts(*chat), QStringList()) << "a folder is no history file";
    // Drops what opening the chat logged, so that the error looked for below comes from the write.
    TestLogLines::TakeLevelAndText();
    chat->ReceiveMessage(kHistoryContact, "hi", Utc(2026, 12, 16, 4, 30, 0), 255);
    // The failed write does not cost the user the message: it is still in the chat's list.
    EXPECT_EQ(Texts(*chat), QStringList({"hi"}));
    const QStringList log = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(log.contains("ERROR C_TChatHistory::WriteLine() > cannot open " + MonthFile(2026, 12, kHistoryContact)))
        << log.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(MonthFile(2026, 12, kHistoryContact)).isDir());
}

// A file torn in its last line (a crash, an edit) is cut back to its whole lines when the
// chat opens; the torn tail is kept aside in ".bad", and the next line follows the whole ones.
TEST_F(ChatHistoryFiles, ADamagedMonthFileIsCutBackAndItsTailKeptAsBad)
{
    const QString path = MonthFile(2026, 12, kHistoryContact);
    // Left without its closing bracket on purpose, so that it can serve as the start of both the
    // damaged file and the repaired one.
    const QByteArray whole = "[\n" + Object("2026.12.16 09:00:00", "a", "1f");
    const QByteArray damaged = whole + "\n,\n{\"time\"";
    ASSERT_TRUE(Write(path, damaged));
    auto chat = PrivateChat();
    EXPECT_EQ(Texts(*chat), QStringList({"a"}));
    // The tail starts right after the last closing brace, so the separator goes to ".bad" along
    // with the torn object.
    EXPECT_EQ(Read(path + ".bad"), "\n,\n{\"time\"");
    EXPECT_EQ(Read(path), whole + "\n]");
    const QStringList log = TestLogLines::TakeLevelAndText();
    // Exactly one warning may name the file, although opening the chat both repairs and reads it.
    ASSERT_EQ(log.filter("WARNING C_TChatHistory::CutTornFile() > " + path + " was torn after its last whole line: cut "
                         "back to it, the torn tail kept in " + path + ".bad")
                  .size(),
              1)
        << log.join('\n').toStdString();

    chat->ReceiveMessage(kHistoryContact, "hi", Utc(2026, 12, 16, 4, 30, 0), 255);
    EXPECT_EQ(Read(path), whole + "\n,\n" + Object("2026.12.16 10:00:00", "hi", "1f") + "\n]");
    // The file was made whole when the chat opened, so this append has nothing to repair and logs
    // nothing about it.
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().filter(path).isEmpty());

    // Trailing white space after "]" is no damage; a tear found at the next append is cut
    // there, and an older ".bad" keeps what it held.
    ASSERT_TRUE(Write(path, "[\n" + Object("2026.12.16 09:00:00", "b", "1f") + "\n]\n\n"));
    chat->ReceiveMessage(kHistoryContact, "yo", Utc(2026, 12, 16, 4, 31, 0), 255);
    EXPECT_EQ(Read(path), "[\n" + Object("2026.12.16 09:00:00", "b", "1f") + "\n,\n" +
                              Object("2026.12.16 10:01:00", "yo", "1f") + "\n]");
    // The tear appears while the chat is open, so the append has to find it. The separator here is
    // ",\n" without a line break before it; the repaired file gets the usual "\n,\n".
    ASSERT_TRUE(Write(path, "[\n" + Object("2026.12.16 09:00:00", "c", "1f") + ",\n{\"msg\":\"to"));
    chat->ReceiveMessage(kHistoryContact, "ok", Utc(2026, 12, 16, 4, 32, 0), 255);
    EXPECT_EQ(Read(path), "[\n" + Object("2026.12.16 09:00:00", "c", "1f") + "\n,\n" +
                              Object("2026.12.16 10:02:00", "ok", "1f") + "\n]");
    // ".bad" grows by appending: first the tail from the opening of the chat, then directly behind
    // it the one cut just now, with nothing in between.
    EXPECT_EQ(Read(path + ".bad"), "\n,\n{\"time\",\n{\"msg\":\"to");

    // A file that starts no array is still kept aside whole, after the older tails, and a
    // new one started.
    ASSERT_TRUE(Write(path, "{\"msg\":"));
    TestLogLines::TakeLevelAndText();
    chat->ReceiveMessage(kHistoryContact, "new", Utc(2026, 12, 16, 4, 33, 0), 255);
    EXPECT_EQ(Read(path + ".bad"), "\n,\n{\"time\",\n{\"msg\":\"to{\"msg\":");
    EXPECT_EQ(Read(path), "[\n" + Object("2026.12.16 10:03:00", "new", "1f") + "\n]");
    // Content with no array start is reported as an ERROR, not as the WARNING a cut tail gives.
    // The log was emptied before the append, so the count covers this one write.
    EXPECT_EQ(TestLogLines::TakeLevelAndText().filter("ERROR C_TChatHistory::WriteLine() > " + path).size(), 1);
}

// A hundred lines and half of the 101st, as a crash during an append leaves them.
TEST_F(ChatHistoryFiles, AMonthTornInItsLastLineShowsItsWholeLinesAndGoesOn)
{
    const QString path = MonthFile(2026, 12, kHistoryContact);
    QByteArray content = "[";
    QStringList newestFirst;
    for (int i = 0; i < 100; ++i) {
        // The first object follows the bracket after a line break, later ones after a separator.
        // The closing "]" is left out, since the tail comes next.
        content += (i ? "\n,\n" : "\n") + Object("2026.12.16 09:00:00", QString("l%1").arg(i), "1f");
        newestFirst.prepend(QString("l%1").arg(i));
    }
    const QByteArray next = Object("2026.12.16 09:30:00", "l100", "1f");
    // The first half of the object's bytes, with its separator in front, as that is how an append
    // begins.
    const QByteArray tail = "\n,\n" + next.left(next.size() / 2);
    ASSERT_TRUE(Write(path, content + tail));

    auto chat = PrivateChat();
    EXPECT_EQ(Texts(*chat), newestFirst);
    EXPECT_EQ(Read(path + ".bad"), tail);
    chat->ReceiveMessage(kHistoryContact, "the 101st", Utc(2026, 12, 16, 4, 30, 0), 255);
    QJsonParseError error{};
    const QJsonArray lines = QJsonDocument::fromJson(Read(path), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // 100 whole lines and the new one; the torn l100 does not come back.
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.at(99).toObject().value("msg").toString(), "l99");
    EXPECT_EQ(lines.at(100).toObject().value("msg").toString(), "the 101st");
    chat.reset();
    // Reading the repaired file again finds the same 101 lines, so the cut left nothing that stops
    // a later load.
    EXPECT_EQ(Texts(*PrivateChat()).size(), 101);
}

// Month files torn anywhere: the whole lines before the tear are shown, the cut file and its
// ".bad" copy together hold every byte that meant something, and the next line appends.
TEST_F(ChatHistoryFiles, TornEmptyAndHugeMonthFiles)
{
    const QString path = MonthFile(2026, 12, kHistoryContact);
    // The second message holds an escaped quote, braces and a bracket. A search for the last whole
    // line that did not keep track of strings would take them for the end of an object or of the
    // array.
    const QByteArray first = "[\n" + Object("2026.12.16 09:00:00", "a", "1f") + "\n,\n" +
                             Object("2026.12.16 09:00:01", "b \\\" } ] {", "1f");
    const QByteArray append = "\n,\n" + Object("2026.12.16 09:00:02", "c", "1f") + "\n]";
    // 2^20 closing braces inside one string: about 1 MB in which no brace ends an object.
    const QByteArray huge = Object("2026.12.16 09:00:03", QString(1 << 20, QLatin1Char('}')), "1f");
    struct Row
    {
        QString name;
        QByteArray content;
        int lines;
    };
    // The loop cuts append after 0 to size - 1 bytes. It ends in "}\n]", so the first cut that
    // contains the brace is size - 2 bytes long; from there on three lines are expected, before it
    // two.
    QList<Row> rows;
    // "c" counts once its closing brace is in the file.
    for (int k = 0; k < append.size(); ++k)
        rows.append({QString("torn at byte %1 of the last line").arg(k), first + append.left(k), k >= append.size() - 2 ? 3 : 2});
    rows.append({"empty", "", 0});
    // 30 bytes end inside the time value, so there is no whole line to keep.
    rows.append({"one unterminated line", "[\n" + Object("2026.12.16 09:00:00", "a", "1f").left(30), 0});
    rows.append({"only the bracket", "[", 0});
    rows.append({"a whole line of 1 MB, then a torn one", "[\n" + huge + "\n,\n{\"ti", 1});
    // Only 31 bytes follow the message text, so leaving out 40 puts the tear among the braces of
    // the string.
    rows.append({"a torn line of 1 MB", first + "\n,\n" + huge.left(huge.size() - 40), 2});
    // This file ends in "]" and is still torn, so looking at the last character is not enough to
    // call a file whole.
    rows.append({"torn right after a bracket in a message", first + "\n,\n{\n\t\"msg\":\t\"see [1]", 2});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        // Tails are appended to ".bad", so the one from the row before would spoil the comparison.
        QFile::remove(path + ".bad");
        ASSERT_TRUE(Write(path, row.content));
        auto chat = PrivateChat();
        EXPECT_EQ(chat->GetHistory()->GetCount(), row.lines);
        const QByteArray cut = Read(path);
        const QByteArray bad = QFileInfo::exists(path + ".bad") ? Read(path + ".bad") : QByteArray();
        // For the empty file only the line count and the later append are checked.
        if (!row.content.isEmpty()) {
            ASSERT_TRUE(cut.endsWith("]")) << cut.right(40).toStdString();
            // What the cut left out is in ".bad", or was only a separator.
            const QByteArray kept = cut == row.content ? cut : cut.chopped(2);
            // Here kept is the repaired file without the "\n]" that the cut put at its end, so it
            // must be an unchanged beginning of the original.
            ASSERT_TRUE(row.content.startsWith(kept)) << cut.right(40).toStdString();
            const QByteArray rest = row.content.mid(kept.size());
            // For example, a cut after 2 bytes of append leaves "\n," behind the last whole line.
            // If no ".bad" was written, nothing more than commas, brackets and white space may be
            // missing.
            if (!bad.isEmpty()) EXPECT_EQ(rest, bad);
            else EXPECT_TRUE(QByteArray(rest).replace(',', "").replace(']', "").trimmed().isEmpty()) << rest.toStdString();
        }
        chat->ReceiveMessage(kHistoryContact, "next", Utc(2026, 12, 16, 4, 30, 0), 255);
        QJsonParseError error{};
        const QJsonArray lines = QJsonDocument::fromJson(Read(path), &error).array();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        // The whole lines found before the tear and the one just appended.
        ASSERT_EQ(lines.size(), row.lines + 1);
        EXPECT_EQ(lines.last().toObject().value("msg").toString(), "next");
    }
}

// The test clock across a month's end in local time (Kolkata, UTC+5:30): each line goes to
// the file of its own month, also while the chat stays open, and a late line to its month.
TEST_F(ChatHistoryFiles, LinesLandInTheirOwnMonthsFilesAcrossAMonthsEnd)
{
    // 18:29 UTC is 23:59 on 31 December in Kolkata, one minute before the local year ends, while
    // in UTC the month goes on for hours.
    m_clock->SetWallMs(UtcMs(2026, 12, 31, 18, 29, 0));
    auto chat = PrivateChat();
    chat->ReceiveMessage(kHistoryContact, "december", Utc(2026, 12, 31, 18, 29, 0), 255);
    // Two minutes later it is 00:01 on 1 January 2027 local time, with the chat still open on
    // December.
    m_clock->Advance(120000);
    chat->ReceiveMessage(kHistoryContact, "january", Utc(2026, 12, 31, 18, 31, 0), 255);
    // The clock already stands in January, but the line's own time is 23:59:30 in December. The
    // line's time picks the file.
    chat->ReceiveMessage(kHistoryContact, "late", Utc(2026, 12, 31, 18, 29, 30), 255);
    chat->ReceiveMessage(kHistoryContact, "january 2", Utc(2026, 12, 31, 18, 32, 0), 255);
    EXPECT_EQ(Read(MonthFile(2026, 12, kHistoryContact)), "[\n" + Object("2026.12.31 23:59:00", "december", "1f") +
                                                              "\n,\n" + Object("2026.12.31 23:59:30", "late", "1f") +
                                                              "\n]");
    EXPECT_EQ(Read(MonthFile(2027, 1, kHistoryContact)), "[\n" + Object("2027.01.01 00:01:00", "january", "1f") +
                                                             "\n,\n" + Object("2027.01.01 00:02:00", "january 2", "1f") +
                                                             "\n]");
    chat.reset();
    // January's lines come before December's, so the newest-first order holds across files as
    // well.
    EXPECT_EQ(Texts(*PrivateChat()), QStringList({"january 2", "january", "late", "december"}));
}

// Chats of more than two people share contact id 0 and so one file: each line goes to the
// file's current end.
TEST_F(ChatHistoryFiles, TwoChatsOfOneFileKeepOneValidArray)
{
    // Both chats load before anything is written, so neither has seen the other's lines when it
    // appends.
    auto first = PrivateChat(0);
    auto second = PrivateChat(0);
    for (int i = 0; i < 6; ++i) {
        // Even numbers go to the first chat and odd ones to the second. After each append the end
        // of the file has moved for the other chat, so an end remembered from its own last write
        // would be out of date.
        C_TChatInstance* chat = i % 2 ? second.get() : first.get();
        chat->ReceiveMessage(0x10 + i, QString("l%1").arg(i), Utc(2026, 12, 16, 4, 30, i), 255);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(Read(MonthFile(2026, 12, 0)), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    QStringList texts;
    for (const QJsonValue& value : document.array()) texts << value.toObject().value("msg").toString();
    EXPECT_EQ(texts, QStringList({"l0", "l1", "l2", "l3", "l4", "l5"}));
}

TEST_F(ChatHistoryFiles, ClearChatDeletesFilesOnlyWhenNothingIsLeft)
{
    ASSERT_TRUE(Write(MonthFile(2025, 3, kHistoryContact), "[\n" + Object("2025.03.01 09:00:00", "old", "1f") + "\n]"));
    auto chat = PrivateChat();
    chat->ReceiveMessage(kHistoryContact, "hi", Utc(2026, 12, 16, 4, 30, 0), 255);
    int cleared = 0;
    QObject::connect(chat.get(), &C_TChatInstance::Clear, [&] { ++cleared; });

    // No line has zone 3, so nothing is removed and both files stay, yet Clear is still emitted
    // once.
    chat->ClearChat(3);
    EXPECT_EQ(Texts(*chat), QStringList({"hi", "old"})) << "private lines are zone 255";
    EXPECT_TRUE(QFileInfo::exists(MonthFile(2025, 3, kHistoryContact)));
    EXPECT_TRUE(QFileInfo::exists(MonthFile(2026, 12, kHistoryContact)));
    EXPECT_EQ(cleared, 1);

    TestLogLines::TakeLevelAndText();
    // Zone 255 covers both lines, so the history becomes empty. That deletes the files of all its
    // months, the one from March 2025 included.
    chat->ClearChat(255);
    EXPECT_TRUE(Texts(*chat).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(MonthFile(2025, 3, kHistoryContact)));
    EXPECT_FALSE(QFileInfo::exists(MonthFile(2026, 12, kHistoryContact)));
    const QStringList log = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(log.contains("LOG1 Clear chat " + MonthFile(2025, 3, kHistoryContact) + " true")) << log.join('\n').toStdString();
    EXPECT_EQ(cleared, 2);

    chat->ReceiveMessage(kHistoryContact, "again", Utc(2026, 12, 16, 4, 40, 0), 255);
    // The same chat goes on writing without another LoadHistory and starts the deleted file anew
    // with its own bracket.
    EXPECT_EQ(Read(MonthFile(2026, 12, kHistoryContact)), "[\n" + Object("2026.12.16 10:10:00", "again", "1f") + "\n]");
    // Zone 0 stands for all zones: the line has zone 255 and is removed all the same.
    chat->ClearChat(0);
    EXPECT_FALSE(QFileInfo::exists(MonthFile(2026, 12, kHistoryContact)));
}

TEST_F(ChatHistoryFiles, RemoveLinesByZone)
{
    C_TChatHistory history;
    // Each line goes in front of the earlier ones, so the list reads 3, 2, 255, 2, and taking out
    // zone 2 leaves 3 and 255 in that order.
    for (quint8 zone : {2, 255, 2, 3}) history.Prepend(new C_TChatLine(0, 1, QString::number(zone), QDateTime(), zone));
    history.RemoveLines(2);
    QStringList texts;
    for (const C_TChatLine& l : history.GetLines()) texts << l.m_text;
    EXPECT_EQ(texts, QStringList({"3", "255"}));
    // 0 empties the list, although no line in it has zone 0.
    history.RemoveLines(0);
    EXPECT_EQ(history.GetCount(), 0);
}

// A history that never loaded months writes nothing (the room chat), even for contact 0.
TEST_F(ChatHistoryFiles, WithoutLoadedMonthsNothingIsWritten)
{
    // LoadHistory is not called here. TwoChatsOfOneFileKeepOneValidArray also uses contact 0 but
    // loads first, and there the lines do reach the file.
    C_TChatInstance chat(kHistoryOwn);
    chat.ReceiveMessage(2, "x", Utc(2026, 12, 16, 4, 30, 0), 255);
    // The line is kept in memory even though no file is written.
    EXPECT_EQ(chat.GetHistory()->GetCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(MonthFile(2026, 12, 0)));
}
