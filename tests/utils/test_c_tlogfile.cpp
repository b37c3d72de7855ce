// The process log: line format, throttles, switches, flushing, rotation and archives.
// The log is a process singleton: every test opens its own folder, drains the pending
// lines and runs on a test clock that starts a day after the previous test's, so the
// throttles' state left by another test never matters.
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_ttestclock.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The time matches exactly 23 characters: 10 for the date, a space and 12 for the time with
// milliseconds. The tests rely on that width when they cut it off with mid(23).
const QString kTime = QStringLiteral(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3})");

// Installed during each test so that Qt's own messages are dropped.
void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// A file that cannot be opened gives the same empty array as an empty file. Where the difference
// matters, the tests ask QFile::exists as well.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteLogFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only, and the calling test goes on with the failure
    // recorded. The function is void because gtest's fatal checks require it. Opening write-only
    // empties a file that is already there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The file's lines without their "\r\n"; a last line without one is kept as it is.
QStringList FileLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"));
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty string, and that last one is dropped. An
    // empty file splits into one empty string and so ends up as an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Decompressed with the system's gzip, not with our own code.
QByteArray Gunzip(const QString& path)
{
    QProcess zcat;
    zcat.start(QStringLiteral("zcat"), {path});
    // Covers a program that did not start, ran longer than a minute or reported an error. The text
    // returned cannot equal an expected archive, so the caller's comparison fails and shows the
    // reason.
    if (!zcat.waitForFinished(60000) || zcat.exitCode() != 0) return QByteArray("zcat failed");
    return zcat.readAllStandardOutput();
}

// The pattern has to cover the whole text, line ends included, which the dot matches here too.
// Callers pass a regular expression, so literal parts with brackets, dots or the like must go
// through QRegularExpression::escape first.
bool Matches(const QString& text, const QString& pattern)
{
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

// Gives each test a known log state. SetUp points the shared log at a new folder and sets every
// switch the tests touch, because the singleton keeps what the last test left. Tests then log, and
// compare the pending list, the files, or both.
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read once for the whole run. Each SetUp adds a day to it, so the value passed to the
        // clock keeps growing from test to test.
        static qint64 base = C_TClock::WallMs();
        base += 24LL * 3600 * 1000;
        m_clock = std::make_unique<C_TScopedTestClock>(base);
        m_oldHandler = qInstallMessageHandler(QuietMessages);
        // The controller's construction opens the log in the user data folder; it comes first
        // so that the log stays on this test's folder.
        C_TMain::Create();

        m_log = C_TLogFile::GetInstance();
        ASSERT_NE(m_log, nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static int run = 0;  // a fresh folder even when the tests are repeated
        m_folder = TestSupport::HomeDir() + QStringLiteral("/log-%1-").arg(++run) + QString::fromLatin1(info->name()) +
                   QStringLiteral("/");
        // Creates the test's folder as well, since mkpath makes missing parents.
        QDir().mkpath(m_folder + QStringLiteral("sendlog"));
        ASSERT_TRUE(m_log->Open(m_folder));
        m_log->SetEnabled(true);
        m_log->EnableLog2(true);
        m_log->EnableLog3(false);
        // Tests read the file right after logging, so each line must reach the disk at once.
        m_log->SetAlwaysFlush(true);
        // Files therefore show "[7] " in front of each line. Lines in the pending list do not have
        // this prefix.
        m_log->SetSessionNumber(7);
        // Comes last, so lines from the previous test or from the setup above do not count in this
        // one.
        m_log->TakePendingLines();
    }

    void TearDown() override
    {
        qInstallMessageHandler(m_oldHandler);
        m_clock.reset();
    }

    // A call-site tag no other test uses.
    static QString Site(const char* name)
    {
        // Shared by all tests and raised on every call, so two calls with the same name give two
        // different sites. A test that wants one site must keep the returned string.
        static int next = 0;
        return QStringLiteral("/src/plateform/client/%1.cpp#%2").arg(QLatin1String(name)).arg(100 + ++next);
    }

    // The first star goes through the unique_ptr, the second through the scoped clock to the clock
    // itself.
    C_TTestClock& Clock() { return **m_clock; }

    // The controller whose option 51 Pack raises and saves.
    C_TMain* Controller()
    {
        C_TMain* main = C_TMain::Create();
        // Pack saves the configuration, so the path must lead into the tests' home folder.
        main->GetClientConf().SetPath(TestSupport::HomeDir() + QStringLiteral("/client.conf"));
        return main;
    }
    // Number 0 is the file being written, and higher numbers are older.
    QString LogPath(int n) const { return m_folder + QStringLiteral("Log-%1.txt").arg(n); }

    std::unique_ptr<C_TScopedTestClock> m_clock;
    QtMessageHandler m_oldHandler = nullptr;
    C_TLogFile* m_log = nullptr;
    // Ends with a slash, so file names are appended directly.
    QString m_folder;
};

TEST_F(LogFileTest, Log1SiteOverTheHourlyBudgetWritesOnlyItsTwoMarkers)
{
    const QString busy = Site("busy");
    const QString other = Site("other");
    // With 12000 calls in one period, 1 to 4999 are written as they are, 5000 becomes the first
    // marker, 5001 to 9999 vanish, 10000 becomes the second marker and the rest vanish: 4999 + 2 =
    // 5001 lines.
    for (int i = 1; i <= 12000; ++i) {
        // Log1 returns true even for a call that the throttle swallows.
        EXPECT_TRUE(m_log->Log1(QStringLiteral("call %1").arg(i), busy));
        // This site makes only 12 calls, spread over the busy one's. All of them must appear,
        // which shows that each site is counted separately.
        if (i % 1000 == 0) m_log->Log1(QStringLiteral("other %1").arg(i), other);
    }

    QStringList busyLines;
    QStringList otherLines;
    for (const QString& line : m_log->TakePendingLines())
        (line.contains(QLatin1String(" other ")) ? otherLines : busyLines) << line;

    ASSERT_EQ(busyLines.size(), 5001);
    for (int i = 1; i <= 4999; ++i)
        ASSERT_TRUE(Matches(busyLines[i - 1], kTime + QStringLiteral(" <LOG1> call %1\r\n").arg(i)))
            << busyLines[i - 1].toStdString();
    // The marker takes the place of the plain line for call 5000 and still carries that call's
    // message. It is escaped because the site tag contains dots.
    EXPECT_TRUE(Matches(busyLines[4999], kTime + QRegularExpression::escape(
                                                     QStringLiteral(" <ERROR><LOG1><MAX_LOG_REACH #1 ") + busy +
                                                     QStringLiteral("> call 5000\r\n"))))
        << busyLines[4999].toStdString();
    EXPECT_TRUE(Matches(busyLines[5000], kTime + QRegularExpression::escape(
                                                     QStringLiteral(" <ERROR><LOG1><MAX_LOG_REACH #STOP_TOO_MUCH ") +
                                                     busy + QStringLiteral("> call 10000\r\n"))))
        << busyLines[5000].toStdString();

    ASSERT_EQ(otherLines.size(), 12);
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(Matches(otherLines[i - 1], kTime + QStringLiteral(" <LOG1> other %1\r\n").arg(i * 1000)));

    // The file holds the same lines behind the session prefix.
    const QStringList file = FileLines(LogPath(0));
    // The throttle works ahead of both outputs, so the file has exactly as many lines as the
    // pending list.
    ASSERT_EQ(file.size(), 5001 + 12);
    EXPECT_TRUE(file.last().startsWith(QLatin1String("[7] ")));
}

TEST_F(LogFileTest, Log1CountersRestartForAllSitesOnlyAfterMoreThanAnHour)
{
    // Start a fresh period so the test knows when the next one begins.
    Clock().Advance(3600001);
    m_log->Log1(QStringLiteral("start"), Site("start"));
    const QString first = Site("first");
    const QString second = Site("second");
    // After 5000 calls both sites are at their first marker, so any further call in this period
    // stays silent.
    for (int i = 0; i < 5000; ++i) {
        m_log->Log1(QStringLiteral("a"), first);
        m_log->Log1(QStringLiteral("b"), second);
    }
    m_log->TakePendingLines();

    // Exactly one hour after the period began is still inside it.
    Clock().Advance(3600000);
    m_log->Log1(QStringLiteral("still silenced"), first);
    EXPECT_TRUE(m_log->TakePendingLines().isEmpty());

    // One millisecond later, at 3600001, the first call begins a new period. The call from the
    // first site must also free the second one.
    Clock().Advance(1);
    m_log->Log1(QStringLiteral("first again"), first);
    m_log->Log1(QStringLiteral("second again"), second);
    const QStringList lines = m_log->TakePendingLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(Matches(lines[0], kTime + QStringLiteral(" <LOG1> first again\r\n")));
    EXPECT_TRUE(Matches(lines[1], kTime + QStringLiteral(" <LOG1> second again\r\n")));
}

TEST_F(LogFileTest, OnlyLog1CutsLongMessages)
{
    QString message;
    for (int i = 0; i < 3000; ++i) message += QChar(u'a' + i % 26);
    // This character takes two bytes in UTF-8, so a cut that counted bytes would give a different
    // result from one that counts characters.
    message[2047] = QChar(0x00E9);  // the last kept character is not ASCII
    m_log->Log1(message, Site("long"));
    m_log->LogError(message, Site("long"));
    m_log->Log2(message, Site("long"));

    const QStringList lines = m_log->TakePendingLines();
    ASSERT_EQ(lines.size(), 3);
    // Of 3000 characters Log1 keeps 2048, with no sign that something was cut. The error and LOG2
    // lines below are complete.
    EXPECT_EQ(lines[0].mid(23), QStringLiteral(" <LOG1> ") + message.left(2048) + QStringLiteral("\r\n"));
    EXPECT_EQ(lines[1].mid(23), QStringLiteral(" <ERROR> ") + message + QStringLiteral("\r\n"));
    EXPECT_EQ(lines[2].mid(23), QStringLiteral(" <LOG2> ") + message + QStringLiteral("\r\n"));

    const QStringList file = FileLines(LogPath(0));
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file[0], QStringLiteral("[7] ") + lines[0].chopped(2));  // written as UTF-8
}

TEST_F(LogFileTest, EveryLevelWritesPrefixLocalTimeTagAndMessage)
{
    m_log->EnableLog3(true);
    // Six digits make the prefix "[123456] " nine characters long. The time is later read from
    // position 9 for that reason.
    m_log->SetSessionNumber(123456);
    struct S_Case
    {
        // Pairs each logging call with the text expected behind the time. The calls run in table
        // order, so line i of the file belongs to entry i.
        std::function<void(C_TLogFile*)> call;
        QString expected;
    };
    const QString site = Site("levels");
    const std::vector<S_Case> cases = {
        {[&](C_TLogFile* l) { l->Log1(QStringLiteral("C_TX::A > one"), site); }, QStringLiteral(" <LOG1> C_TX::A > one")},
        {[&](C_TLogFile* l) { l->Log2(QStringLiteral("two"), site); }, QStringLiteral(" <LOG2> two")},
        {[&](C_TLogFile* l) { l->Log3(QStringLiteral("three"), site); }, QStringLiteral(" <LOG3> three")},
        {[&](C_TLogFile* l) { l->LogSignificant(QStringLiteral("sig"), site); }, QStringLiteral(" <SIGNIFICANT> sig")},
        {[&](C_TLogFile* l) { l->LogWarning(QStringLiteral("warn"), site); }, QStringLiteral(" <WARNING> warn")},
        {[&](C_TLogFile* l) { l->LogError(QStringLiteral("err"), site); }, QStringLiteral(" <ERROR> err")},
        {[&](C_TLogFile* l) { l->LogScript(QStringLiteral("print")); }, QStringLiteral(" <SCRIPT> print")},
        {[&](C_TLogFile* l) { l->LogScriptError(QStringLiteral("bad")); }, QStringLiteral(" <ERROR> <SCRIPT> bad")},
        {[&](C_TLogFile* l) { l->LogScriptWarning(QStringLiteral("odd")); }, QStringLiteral(" <WARNING> <SCRIPT> odd")},
    };
    for (const S_Case& c : cases) c.call(m_log);

    const QStringList file = FileLines(LogPath(0));
    ASSERT_EQ(file.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(Matches(file[int(i)], QStringLiteral(R"(\[123456\] )") + kTime +
                                              QRegularExpression::escape(cases[i].expected)))
            << file[int(i)].toStdString();

    // The time is the local time of day, 24-hour.
    const QDateTime written = QDateTime::fromString(file[0].mid(9, 23), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
    ASSERT_TRUE(written.isValid());
    // The fixture's clock was started from a value a day or more past the wall time, so a stamp
    // within a minute of now must come from the system's own time.
    EXPECT_LE(qAbs(written.secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(LogFileTest, LineTimeFollowsTheLocalZone)
{
    // Kept so that the zone can be put back. A null array means the variable was not set, which is
    // different from set but empty.
    const QByteArray oldZone = qgetenv("TZ");
    // POSIX zones need no zone files: 5:30 east and 9:45 west of UTC.
    for (const char* zone : {"QLE-5:30", "QLW+9:45"}) {
        qputenv("TZ", zone);
        // A fresh thread, so no zone offset is remembered from before.
        std::thread([&] { m_log->Log1(QStringLiteral("zone"), Site("zone")); }).join();
        const QStringList lines = m_log->TakePendingLines();
        ASSERT_EQ(lines.size(), 1);
        const QDateTime written = QDateTime::fromString(lines[0].left(23), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
        ASSERT_TRUE(written.isValid()) << lines[0].toStdString();
        // The two zones lie 15 hours and 15 minutes apart, so a zone remembered from the round
        // before would miss by far more than a minute.
        EXPECT_LE(qAbs(written.secsTo(QDateTime::currentDateTime())), 60) << zone << " " << lines[0].toStdString();
    }
    if (oldZone.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldZone);
}

TEST_F(LogFileTest, WebrtcLineEndsWhereTheEngineMessageEnds)
{
    m_log->LogWebrtc(QStringLiteral("(audio.cc:12): no line end"));
    m_log->Log1(QStringLiteral("next"), Site("next"));
    // Looks at the raw text, because no line end is added to an engine message. The next entry's
    // "[7] " follows directly, and FileLines would return both as one line.
    const QString file = QString::fromUtf8(ReadAll(LogPath(0)));
    EXPECT_TRUE(Matches(file, QStringLiteral(R"(\[7\] )") + kTime + QRegularExpression::escape(QStringLiteral(" <WEBRTC> (audio.cc:12): no line end[7] ")) +
                                  kTime + QStringLiteral(" <LOG1> next\r\n")))
        << file.toStdString();
}

TEST_F(LogFileTest, SwitchesGateTheirLevels)
{
    const QString site = Site("switch");
    // The fixture turned Log3 off, so this line must be lost.
    m_log->Log3(QStringLiteral("log3 off"), site);
    m_log->EnableLog3(true);
    m_log->Log3(QStringLiteral("log3 on"), site);
    m_log->EnableLog2(false);
    m_log->Log2(QStringLiteral("log2 off"), site);
    m_log->EnableLog2(true);
    m_log->Log2(QStringLiteral("log2 on"), site);

    // The master switch stops every level, before the file, the pending list and the
    // LOG1 counters.
    m_log->SetEnabled(false);
    const QString quiet = Site("quiet");
    // Had these calls been counted, the site would have used up its budget, and the Log1 call made
    // after switching on again would be silent.
    for (int i = 0; i < 5000; ++i) m_log->Log1(QStringLiteral("disabled"), quiet);
    m_log->Log2(QStringLiteral("disabled"), site);
    m_log->LogSignificant(QStringLiteral("disabled"), site);
    m_log->LogWarning(QStringLiteral("disabled"), site);
    m_log->LogError(QStringLiteral("disabled"), site);
    m_log->LogScript(QStringLiteral("disabled"));
    m_log->SetEnabled(true);
    m_log->Log1(QStringLiteral("counted from zero"), quiet);

    QStringList texts;
    for (const QString& line : m_log->TakePendingLines()) texts << line.mid(23);
    EXPECT_EQ(texts, QStringList({QStringLiteral(" <LOG3> log3 on\r\n"), QStringLiteral(" <LOG2> log2 on\r\n"),
                                  QStringLiteral(" <LOG1> counted from zero\r\n")}));
    // Three lines here as well: what a switch stops reaches neither the list nor the file.
    EXPECT_EQ(FileLines(LogPath(0)).size(), 3);
}

TEST_F(LogFileTest, FlushOnceFlushesTheNextLineOnly)
{
    const QString site = Site("flush");
    // Builds a new QFileInfo each time, because an existing one may keep the size it read earlier.
    auto onDisk = [&] { return QFileInfo(LogPath(0)).size(); };

    m_log->Log1(QStringLiteral("flushed while always-flush is on"), site);
    const qint64 afterFirst = onDisk();
    EXPECT_GT(afterFirst, 0);

    // FlushOnce while always-flush is on changes nothing.
    m_log->FlushOnce();
    m_log->SetAlwaysFlush(false);
    m_log->Log1(QStringLiteral("buffered"), site);
    // The file did not grow, so the earlier FlushOnce was used up or ignored while always-flush
    // was on, and not kept for later.
    EXPECT_EQ(onDisk(), afterFirst);

    m_log->FlushOnce();
    m_log->Log1(QStringLiteral("flushed once"), site);
    const qint64 afterOnce = onDisk();
    // The flush also carries out the line that was still buffered from before.
    EXPECT_GT(afterOnce, afterFirst);
    m_log->Log1(QStringLiteral("buffered again"), site);
    EXPECT_EQ(onDisk(), afterOnce);

    m_log->SetAlwaysFlush(true);
    m_log->Log1(QStringLiteral("flushed"), site);
    // All five lines are there: a flush writes everything buffered so far, so buffering delays
    // lines but does not lose them.
    EXPECT_EQ(FileLines(LogPath(0)).size(), 5);
}

TEST_F(LogFileTest, PendingLinesKeepTheNewestTenThousand)
{
    for (int i = 1; i <= C_TLogFile::kMaxPendingLines + 5; ++i) m_log->Log2(QStringLiteral("line %1").arg(i), Site("x"));
    const QStringList lines = m_log->TakePendingLines();
    ASSERT_EQ(lines.size(), C_TLogFile::kMaxPendingLines);
    EXPECT_TRUE(lines.first().endsWith(QLatin1String(" <LOG2> line 6\r\n")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" <LOG2> line %1\r\n").arg(C_TLogFile::kMaxPendingLines + 5)));
    EXPECT_TRUE(m_log->TakePendingLines().isEmpty());
    // The file keeps everything.
    EXPECT_EQ(FileLines(LogPath(0)).size(), C_TLogFile::kMaxPendingLines + 5);
}

TEST_F(LogFileTest, ErrorBurstDropsAfterTenThousandUntilAQuietPause)
{
    const QString site = Site("burst");
    // One error more than the budget of 10000, so e10001 is the first to be dropped.
    for (int i = 1; i <= 10001; ++i) {
        m_log->LogError(QStringLiteral("e%1").arg(i), site);
        if (i % 100 == 0) Clock().Advance(3999);  // never a pause of more than 4 s
    }
    QStringList lines = m_log->TakePendingLines();
    ASSERT_EQ(lines.size(), 10000);
    EXPECT_TRUE(lines.first().endsWith(QLatin1String(" <ERROR> e1\r\n")));
    EXPECT_TRUE(lines.last().endsWith(QLatin1String(" <ERROR> e10000\r\n")));

    // Slow errors inside the burst do not earn the budget back.
    Clock().Advance(41);
    // This comes 4040 ms after e10000, the last error written (3999 + 41), but only 41 ms after
    // the dropped e10001. It stays silent, so dropped errors also restart the wait for a quiet
    // pause.
    m_log->LogError(QStringLiteral("slow"), site);
    Clock().Advance(4000);
    // Exactly 4000 ms after the previous error is not yet a pause. This is the third dropped
    // error, after e10001 and "slow".
    m_log->LogError(QStringLiteral("not quite quiet"), site);
    EXPECT_TRUE(m_log->TakePendingLines().isEmpty());

    // More than 4000 ms of quiet ends the burst. The next error first reports how many were
    // dropped and is then written itself.
    Clock().Advance(4001);
    m_log->LogError(QStringLiteral("after the pause"), site);
    lines = m_log->TakePendingLines();
    ASSERT_EQ(lines.size(), 2);
    // The report has no time in front, so it is compared as a whole.
    EXPECT_EQ(lines[0], QStringLiteral("<ERROR> 3 errors was skipped\r\n"));
    EXPECT_TRUE(Matches(lines[1], kTime + QStringLiteral(" <ERROR> after the pause\r\n")));

    const QStringList file = FileLines(LogPath(0));
    // 10000 errors from the burst, the report and the error after the pause.
    ASSERT_EQ(file.size(), 10002);
    EXPECT_EQ(file[10000], QStringLiteral("[7] <ERROR> 3 errors was skipped"));

    // The count starts again after it was written.
    m_log->LogError(QStringLiteral("next"), site);
    lines = m_log->TakePendingLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String(" <ERROR> next\r\n")));
}

TEST_F(LogFileTest, OpenRotatesTheTenFiles)
{
    const QString folder = m_folder + QStringLiteral("rotate/");
    QDir().mkpath(folder);
    // Each file holds its own old number, so the contents show where it went.
    for (int n = 0; n <= 9; ++n) WriteLogFile(folder + QStringLiteral("Log-%1.txt").arg(n), QByteArray("file ") + QByteArray::number(n));

    ASSERT_TRUE(m_log->Open(folder));
    EXPECT_EQ(m_log->GetLogFolder(), folder);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("Log-0.txt")).size(), 0);
    // Log-n now holds what was in Log-(n-1), and the old Log-9.txt is gone because there is no
    // tenth place for it.
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ReadAll(folder + QStringLiteral("Log-%1.txt").arg(n)), QByteArray("file ") + QByteArray::number(n - 1));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 10);

    // A gap in the sequence stays a gap one place further up.
    const QString sparse = m_folder + QStringLiteral("sparse/");
    QDir().mkpath(sparse);
    WriteLogFile(sparse + QStringLiteral("Log-0.txt"), "zero");
    WriteLogFile(sparse + QStringLiteral("Log-2.txt"), "two");
    ASSERT_TRUE(m_log->Open(sparse));
    EXPECT_EQ(ReadAll(sparse + QStringLiteral("Log-1.txt")), QByteArray("zero"));
    // Old Log-0 moved to 1 and old Log-2 to 3. There was no Log-1 to move up, so place 2 stays
    // empty.
    EXPECT_FALSE(QFile::exists(sparse + QStringLiteral("Log-2.txt")));
    EXPECT_EQ(ReadAll(sparse + QStringLiteral("Log-3.txt")), QByteArray("two"));

    // Lines go to the new Log-0.txt.
    m_log->Log1(QStringLiteral("fresh"), Site("rotate"));
    EXPECT_EQ(FileLines(sparse + QStringLiteral("Log-0.txt")).size(), 1);
}

TEST_F(LogFileTest, SecondInstanceAppendsWithoutRotating)
{
    const QString folder = m_folder + QStringLiteral("shared/");
    QDir().mkpath(folder);
    WriteLogFile(folder + QStringLiteral("Log-0.txt"), "running instance\r\n");
    WriteLogFile(folder + QStringLiteral("Log-1.txt"), "older");

    C_TLogFile::SetAppendWithoutRotation(true);
    const bool opened = m_log->Open(folder);
    // Switched off before the result is checked, because the setting is static and a failed ASSERT
    // would otherwise leave it on for the tests that follow.
    C_TLogFile::SetAppendWithoutRotation(false);
    ASSERT_TRUE(opened);
    m_log->Log1(QStringLiteral("second start"), Site("append"));

    const QStringList lines = FileLines(folder + QStringLiteral("Log-0.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("running instance"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" <LOG1> second start")));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("Log-1.txt")), QByteArray("older"));
    // Nothing moved to place 2, so the older file was not rotated either.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Log-2.txt")));
}

// The archive as the log upload expects it; the section times are replaced by "<TIME>".
QByteArray ExpectedSection(const QString& path, const QByteArray& bytes, bool exists, const QByteArray& info)
{
    // Builds one section: heading, masked time, user information, a dashed line, the file's path,
    // and its contents between two lines of 100 stars.
    const QByteArray stars(100, '*');
    QByteArray s = "\r\n------------ User information ----------\r\n<TIME>\r\n" + info + "\r\n" + QByteArray(100, '-') +
                   "\r\n\r\n" + path.toUtf8() + "\r\n" + stars + "\r\n";
    // A missing file still gets its section, with this message in place of the contents. Contents
    // bring their own line end, so none is added for them.
    s += exists ? bytes : "Can't open " + path.toUtf8() + "\r\n";
    s += stars + "\r\n\r\n";
    return s;
}

QByteArray MaskSectionTimes(QByteArray archive, int* count)
{
    // Matches a time only directly behind the section heading, and without milliseconds, so the
    // times of archived log lines stay as they are.
    static const QRegularExpression time(QStringLiteral(
        R"((------------ User information ----------\r\n)\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\r\n)"));
    QString text = QString::fromUtf8(archive);
    *count = text.count(time);
    // Puts the heading back and replaces only the time. The count taken before lets a test notice
    // a section whose time has the wrong form.
    text.replace(time, QStringLiteral("\\1<TIME>\r\n"));
    return text.toUtf8();
}

TEST_F(LogFileTest, PackWithOnlyLogZeroWritesThreeCantOpenSections)
{
    C_TMain* main = Controller();
    // Pack must raise this by one, so 42 is expected in the option, in the stored string and as
    // the session number.
    main->SetConfString(MakeConfKey(51), QStringLiteral("41"), false);
    m_log->Log1(QStringLiteral("packed line"), Site("pack"));
    m_log->LogError(QStringLiteral("packed error"), Site("pack"));
    // Read before packing, because Pack moves this file to Log-1.txt.
    const QByteArray logZero = ReadAll(LogPath(0));
    ASSERT_FALSE(logZero.isEmpty());

    const QString archive = m_folder + QStringLiteral("sendlog/a.txt.qzl");
    // The archive must replace this file. Old bytes left at the start or the end would spoil the
    // comparison.
    WriteLogFile(archive, "an older archive");
    // The non-ASCII letter checks that the user information is written as UTF-8.
    const QString info = QStringLiteral("user: zoë / room 12");
    ASSERT_TRUE(m_log->Pack(archive, info));

    int times = 0;
    const QByteArray unpacked = MaskSectionTimes(Gunzip(archive), &times);
    EXPECT_EQ(times, 4);
    QByteArray expected;
    // The oldest file comes first, so the archive reads in the order of time and ends with
    // Log-0.txt. Files 3 to 1 do not exist here.
    for (int n = 3; n >= 1; --n) expected += ExpectedSection(LogPath(n), QByteArray(), false, info.toUtf8());
    expected += ExpectedSection(LogPath(0), logZero, true, info.toUtf8());
    expected += "\r\n";
    EXPECT_EQ(unpacked, expected);

    // Rotated, renumbered, and the new number is stored.
    EXPECT_EQ(ReadAll(LogPath(1)), logZero);
    EXPECT_EQ(main->GetConfOption(51), 42u);
    EXPECT_EQ(main->GetConfString(QStringLiteral("#51#")), QStringLiteral("42"));
    EXPECT_EQ(m_log->GetSessionNumber(), 42);
    m_log->Log1(QStringLiteral("after pack"), Site("pack"));
    const QStringList fresh = FileLines(LogPath(0));
    // Packing leaves no line of its own in the new file, so the only one is the line logged after
    // it, with the new number in front.
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_TRUE(Matches(fresh[0], QStringLiteral(R"(\[42\] )") + kTime + QStringLiteral(" <LOG1> after pack")));
}

TEST_F(LogFileTest, PackWithFourFilesAndTheNetworkLog)
{
    C_TMain* main = Controller();
    main->SetConfString(MakeConfKey(51), QStringLiteral("9"), false);
    const QString folder = m_folder + QStringLiteral("full/");
    QDir().mkpath(folder);
    // Open moves these up by one. Log-4 and Log-5 then exist too, but Pack takes only numbers 3 to
    // 0.
    for (int n = 0; n <= 4; ++n) WriteLogFile(folder + QStringLiteral("Log-%1.txt").arg(n), QByteArray("old ") + QByteArray::number(n) + "\r\n");
    ASSERT_TRUE(m_log->Open(folder));  // old n is now Log-(n+1)
    m_log->LogWarning(QStringLiteral("current"), Site("full"));
    QByteArray big;  // more than one read chunk
    // Comes to roughly 529 kB, so the file cannot be copied in one small read.
    for (int i = 0; i < 20000; ++i) big += "network helper line " + QByteArray::number(i) + "\r\n";
    WriteLogFile(folder + QStringLiteral("NoluNetwork.txt"), big);
    const QByteArray current = ReadAll(folder + QStringLiteral("Log-0.txt"));

    const QString archive = folder + QStringLiteral("b.txt.qzl");
    ASSERT_TRUE(m_log->Pack(archive, QString()));

    int times = 0;
    const QByteArray unpacked = MaskSectionTimes(Gunzip(archive), &times);
    EXPECT_EQ(times, 4);
    QByteArray expected;
    for (int n = 3; n >= 1; --n)
        expected += ExpectedSection(folder + QStringLiteral("Log-%1.txt").arg(n), QByteArray("old ") + QByteArray::number(n - 1) + "\r\n", true, QByteArray());
    expected += ExpectedSection(folder + QStringLiteral("Log-0.txt"), current, true, QByteArray());
    // The network log comes last and has a shorter form: no heading, no time and no closing line
    // of stars.
    expected += QByteArray(100, '*') + "\r\n" + (folder + QStringLiteral("NoluNetwork.txt")).toUtf8() + "\r\n" + big;
    expected += "\r\n";
    EXPECT_EQ(unpacked, expected);

    EXPECT_EQ(main->GetConfOption(51), 10u);
    // Old 3 became Log-4 when the log was opened and Log-5 when Pack rotated again, so files that
    // are not archived still move up.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("Log-5.txt")), QByteArray("old 3\r\n"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("Log-1.txt")), current);
    // Only numbered logs are rotated. The network log stays where it is after being archived.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("NoluNetwork.txt")));
}

TEST_F(LogFileTest, PackThatCannotCreateTheArchiveChangesNothing)
{
    C_TMain* main = Controller();
    main->SetConfString(MakeConfKey(51), QStringLiteral("5"), false);
    m_log->Log1(QStringLiteral("before"), Site("nopack"));
    // The folders in this path do not exist, so the archive cannot be created. Pack must find that
    // out before it rotates or renumbers anything.
    EXPECT_FALSE(m_log->Pack(m_folder + QStringLiteral("missing/dir/c.txt.qzl"), QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(LogPath(1)));
    EXPECT_EQ(main->GetConfOption(51), 5u);
    EXPECT_EQ(m_log->GetSessionNumber(), 7);
    m_log->Log1(QStringLiteral("after"), Site("nopack"));
    // Both lines are in the same Log-0.txt, so the log stayed open and usable after the failure.
    EXPECT_EQ(FileLines(LogPath(0)).size(), 2);
}

// A thread of -1 marks a malformed line. Tests must check for it before they use the number as an
// index.
struct S_Parsed
{
    int thread = -1;
    int index = -1;
};

// "t<thread> <index> <padding>" behind a well-formed line of any level; -1 when malformed.
S_Parsed ParseThreadLine(const QString& line, const QString& padding)
{
    static const QRegularExpression re(QStringLiteral(R"(^\[\d+\] )") + kTime +
                                       QStringLiteral(R"( <(LOG1|WARNING|ERROR)> t(\d) (\d+) (.*)$)"));
    const QRegularExpressionMatch m = re.match(line);
    // Comparing the whole padding finds lines that were cut short or have a piece of another
    // thread's line inside.
    if (!m.hasMatch() || m.captured(4) != padding) return {};
    return {m.captured(2).toInt(), m.captured(3).toInt()};
}

TEST_F(LogFileTest, FourThreadsLoseNoLineAndInterleaveNone)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 3000;
    // Long enough that mixed writes would show, yet the message stays far below the 2048
    // characters at which Log1 cuts.
    const QString padding(400, QLatin1Char('p'));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const QString site = QStringLiteral("/src/thread.cpp#%1").arg(t);
            for (int i = 0; i < kLines; ++i) {
                const QString message = QStringLiteral("t%1 %2 ").arg(t).arg(i) + padding;
                // Spreads the levels so that no throttle steps in: each thread makes 1000 Log1
                // calls on its own site, below 5000, and all threads together write 4000 errors,
                // below 10000.
                switch (i % 3) {
                case 0: m_log->Log1(message, site); break;
                case 1: m_log->LogWarning(message, site); break;
                default: m_log->LogError(message, site); break;
                }
            }
        });
    for (std::thread& t : threads) t.join();

    const QStringList lines = FileLines(LogPath(0));
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // The index expected next from each thread. Threads may alternate in any way, but each one's
    // lines must come in order, with no gap and no repeat.
    std::vector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const S_Parsed p = ParseThreadLine(line, padding);
        ASSERT_GE(p.thread, 0) << line.left(120).toStdString();
        ASSERT_EQ(p.index, next[p.thread]) << "thread " << p.thread;
        ++next[p.thread];
    }
    // The pending list kept the newest lines, whole.
    const QStringList pending = m_log->TakePendingLines();
    // 12000 lines are more than the list holds, so it must be exactly full.
    ASSERT_EQ(pending.size(), C_TLogFile::kMaxPendingLines);
    // The newest entry is the same in both places once the session prefix and the line end are
    // allowed for.
    EXPECT_EQ(QStringLiteral("[7] ") + pending.last().chopped(2), lines.last());
}

TEST_F(LogFileTest, PackWhileThreadsLogLosesNoLineAndArchivesWholeFiles)
{
    // Called for its side effect: it points the configuration that Pack saves at the tests' home
    // folder.
    Controller();
    const QString padding(200, QLatin1Char('q'));
    // Older files big enough that compressing them takes a while.
    QByteArray old;
    // About 4.4 MB for each of the three files, so the other threads go on logging while Pack
    // compresses.
    for (int i = 0; i < 20000; ++i) old += "older line " + QByteArray::number(i) + " " + padding.toLatin1() + "\r\n";
    for (int n = 1; n <= 3; ++n) WriteLogFile(LogPath(n), old);

    constexpr int kThreads = 4;
    // Stays below the 5000 lines an hour that one site may log, so a missing line cannot be the
    // throttle's doing.
    constexpr int kLines = 4000;
    // Counts the threads that have written 101 lines. Packing waits for all of them, so it starts
    // in the middle of the logging.
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const QString site = QStringLiteral("/src/packing.cpp#%1").arg(t);
            for (int i = 0; i < kLines; ++i) {
                m_log->Log1(QStringLiteral("t%1 %2 ").arg(t).arg(i) + padding, site);
                if (i == 100) ++started;
            }
        });
    while (started < kThreads) std::this_thread::yield();
    const QString archive = m_folder + QStringLiteral("sendlog/during.txt.qzl");
    ASSERT_TRUE(m_log->Pack(archive, QStringLiteral("during")));
    for (std::thread& t : threads) t.join();

    const QByteArray unpacked = Gunzip(archive);
    const QByteArray stars(100, '*');
    // The path followed by the star line marks where the contents of Log-0.txt begin.
    const QByteArray head = LogPath(0).toUtf8() + "\r\n" + stars + "\r\n";
    const int begin = unpacked.indexOf(head);
    ASSERT_GE(begin, 0);
    const int bodyStart = begin + head.size();
    const int bodyEnd = unpacked.indexOf("\r\n" + stars + "\r\n\r\n", bodyStart);
    ASSERT_GT(bodyEnd, bodyStart);
    // The search for the end starts at the "\r\n" of the last log line. Adding 2 keeps that line
    // end, which belongs to the file.
    const QByteArray packedZero = unpacked.mid(bodyStart, bodyEnd + 2 - bodyStart);
    // The archived Log-0.txt is the whole file as it was closed.
    EXPECT_EQ(packedZero, ReadAll(LogPath(1)));
    // The older files went in whole, too.
    EXPECT_EQ(unpacked.count(old), 3);

    QStringList lines = QString::fromUtf8(packedZero).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The closed file comes first, then the one opened during packing. Each thread's numbers must
    // run on across the change, which shows that no line was lost or written twice there. The
    // session number may differ between the two, and the pattern accepts any.
    lines += FileLines(LogPath(0));
    std::vector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const S_Parsed p = ParseThreadLine(line, padding);
        ASSERT_GE(p.thread, 0) << line.left(120).toStdString();
        ASSERT_EQ(p.index, next[p.thread]) << "thread " << p.thread;
        ++next[p.thread];
    }
    // The order check above cannot notice lines missing at the very end, so the totals are
    // compared too.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "thread " << t;
}

}
