/*
 * Checks the free functions of tsystemutils.h: text and number helpers, machine information,
 * running programs, opening addresses, calendar pages, the clipboard and resource bundles. Most
 * tests feed a table of inputs to one function and compare the results. The rest swap the outside
 * world for something under control: a folder in place of the proc root, a pinned clock, a
 * recorder in place of the desktop, or a bundle built on the spot with rcc. CPU samples, random
 * seeds, agenda addresses and registrations outlive a single call, so tests that touch them set a
 * known start or put the state back.
 */
#include "tsystemutils.h"

#include "c_tdesktoprecorder.h"
#include "c_tprocinfo.h"
#include "c_ttestclock.h"
#include "testsupport.h"
#include "tversion.h"

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
// Folders lie under the test home, and mkpath accepts one that exists already. Tests asking for
// the same name therefore share its files, as the two users of "run" do.
QString TestFolder(const QString& name)
{
    const QString folder = TestSupport::HomeDir() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

// True only when the file opened and took all the bytes. The parent folder must exist already,
// which is why callers go through TestFolder first. The file closes on return, so a program
// started next can read it.
bool WriteSystemFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A missing file and an empty one both come back as an empty array. Paths starting with ":/" work
// too, since QFile reads registered resources.
QByteArray ReadSystemFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

// ---- text, numbers, identifiers --------------------------------------------------------

TEST(SystemUtils, ProgramLibraryPathsStayInTheProgramFolder)
{
    const QStringList paths = GetProgramLibraryPaths(QStringLiteral("/opt/qellan/bin"));
    // List equality checks order and repeats as well, so the PlugIns pair has to appear twice.
    EXPECT_EQ(paths, (QStringList{"/opt/qellan/bin", "/opt/qellan/bin/PlugIns", "/opt/qellan/bin/PlugIns/platforms",
                                  "/opt/qellan/bin/PlugIns", "/opt/qellan/bin/PlugIns/platforms"}));
    for (const QString& path : paths) EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
}

TEST(SystemUtils, Base64Encode)
{
    // The three raw bytes split into the six-bit values 62, 63, 62, 63, which reach the two
    // symbols outside letters and digits: "+/+/". The shorter inputs cover both padding lengths.
    const struct { QByteArray in; QString out; } cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""},
        {QByteArray("\xfb\xff\xbf", 3), "+/+/"},
        {QByteArray(60, 'x'), QString(QByteArray(60, 'x').toBase64())},
    };
    for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << c.in.toHex().constData();
    // 200 bytes encode to 268 characters, well past the 76 at which MIME style encoders break
    // lines; the result must stay on one line.
    EXPECT_FALSE(Base64Encode(QByteArray(200, 'z')).contains(QLatin1Char('\n')));
}

TEST(SystemUtils, ParseVersion)
{
    // Text without a dot gives no version at all, so "7" is 0.0.0. Otherwise each part stands by
    // itself: one that is empty or no number becomes 0 and the later ones keep their place, so
    // "1..9" is 1.0.9. Line ends around a part are ignored.
    const struct { const char* text; quint32 major, minor, build; } cases[] = {
        {TVersion::kText, TVersion::kMajor, TVersion::kMinor, TVersion::kPatch},
        {"5.2", 5, 2, 0}, {"7", 0, 0, 0}, {"2.x.3", 2, 0, 3},
        {"4.12.3\r\n", 4, 12, 3},  {"3\r\n.4\n", 3, 4, 0}, {"", 0, 0, 0}, {"x.y", 0, 0, 0}, {"1..9", 1, 0, 9},
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that all three outputs are written, even when the text holds
        // nothing usable.
        quint32 major = 99, minor = 99, build = 99;
        ParseVersion(QString::fromLatin1(c.text), major, minor, build);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(build, c.build) << c.text;
    }
}

TEST(SystemUtils, FormatUnits)
{
    // With the flag false the value is multiplied by 8 before scaling: 125000 becomes 1000000,
    // hence "1 M", and 12.5 becomes "100 ". Scaled values keep three significant digits (1234567
    // gives "1.23 M"), while those below 1000 are not cut to three and end in the space with no
    // unit letter.
    const struct { float value; bool bits; const char* text; } cases[] = {
        {1500, true, "1.5 K"},     {999000, true, "999 K"},     {1000000, true, "1 M"},
        {125000, false, "1 M"},    {500, true, "500 "},         {1e15f, true, "1 P"},
        {0, true, "0 "},           {999, true, "999 "},         {1000, true, "1 K"},
        {12.5f, false, "100 "},    {123456, true, "123 K"},     {1234567, true, "1.23 M"},
        {2.5e9f, true, "2.5 G"},   {1.234e12f, true, "1.23 T"}, {123.456f, true, "123.456 "},
        {5e17f, true, "500 P"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatUnits(c.value, c.bits), QString::fromLatin1(c.text)) << c.value;
}

TEST(SystemUtils, IPv4ToString)
{
    // The highest byte is the first part: C0, A8, 00, 01 read as 192, 168, 0, 1.
    EXPECT_EQ(IPv4ToString(0xC0A80001u), "192.168.0.1");
    EXPECT_EQ(IPv4ToString(0x0A000102u), "10.0.1.2");
    EXPECT_EQ(IPv4ToString(0u), "0.0.0.0");
    EXPECT_EQ(IPv4ToString(0xFFFFFFFFu), "255.255.255.255");
}

TEST(SystemUtils, ResolveHostAddress)
{
    // Four integer parts are taken as the address itself, even when no address has them.
    EXPECT_TRUE(ResolveHostAddress("10.0.0.300").isNull());
    EXPECT_EQ(ResolveHostAddress("127.0.0.1"), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(ResolveHostAddress("192.168.0.1"), QHostAddress(QStringLiteral("192.168.0.1")));
    // This goes through the machine's own name lookup, which may answer with the IPv4 or the IPv6
    // loopback; isLoopback accepts either.
    EXPECT_TRUE(ResolveHostAddress("localhost").isLoopback());
    EXPECT_TRUE(ResolveHostAddress(QString()).isNull());
}

TEST(SystemUtils, CreateUUID)
{
    // Lower case hex only, without the braces and dashes that QUuid puts in its default text.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = CreateUUID();
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    // The set drops duplicates, so a size of 100 means that no two calls gave the same text.
    EXPECT_EQ(seen.size(), 100);
}

TEST(SystemUtils, RandomSeedFormula)
{
    // With no millisecond part the seed is the seconds modulo 2^32: 5000000000 - 4294967296 =
    // 705032704. The two cases that share the second 1700000000 differ only in milliseconds, which
    // shows that these enter the seed too.
    const struct { qint64 wallMs; quint32 seed; } cases[] = {
        {0, 0u}, {1234, 2413369039u}, {1700000000123LL, 2678500500u},
        {1700000000999LL, 1982345048u}, {5000000000000LL, 705032704u},  // seconds beyond 32 bits wrap
    };
    for (const auto& c : cases) EXPECT_EQ(MakeRandomSeed(c.wallMs), c.seed) << c.wallMs;
}

TEST(SystemUtils, SeedRandomSeedsBothGeneratorsFromTheClock)
{
    // The pinned time is the one whose seed RandomSeedFormula gives as 2678500500, so the expected
    // sequences can be drawn by seeding with that number directly.
    C_TScopedTestClock clock(1700000000123LL);
    // Qt 5.15 marks qsrand and qrand as deprecated; the warning is silenced just around their use.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(2678500500u);
    const int q1 = qrand(), q2 = qrand();
    std::srand(2678500500u);
    const int c1 = std::rand(), c2 = std::rand();
    // Both generators are moved to another seed first. Without this step the draws below would not
    // start from a known state that differs from the expected one.
    qsrand(1);
    std::srand(1);
    SeedRandom();
    EXPECT_EQ(qrand(), q1);
    EXPECT_EQ(qrand(), q2);
    QT_WARNING_POP
    EXPECT_EQ(std::rand(), c1);
    EXPECT_EQ(std::rand(), c2);
    EXPECT_EQ(GetClockMs(), 1700000000123LL);
}

TEST(SystemUtils, WriteLineEndAndZeroBuffer)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    buffer.write("x");
    WriteLineEnd(&buffer);
    EXPECT_EQ(buffer.data(), QByteArray("x\r\n"));
    // There is nothing to compare here: a null device must simply be tolerated.
    WriteLineEnd(nullptr);

    char bytes[8];
    std::memset(bytes, 0x5A, sizeof bytes);
    ZeroBuffer(bytes, 5);
    // The length is given because the literal starts with zero bytes, at which a plain C string
    // would end. 0x5A is 'Z', so the last three bytes show that nothing past the fifth was
    // touched.
    EXPECT_EQ(QByteArray(bytes, 8), QByteArray("\0\0\0\0\0ZZZ", 8));
    // A negative length has to be caught before any clearing: turned into an unsigned size it
    // would cover nearly the whole address space.
    ZeroBuffer(bytes + 5, -1);
    ZeroBuffer(nullptr, 4);
    EXPECT_EQ(QByteArray(bytes, 8), QByteArray("\0\0\0\0\0ZZZ", 8));
}

// ---- machine information ---------------------------------------------------------------

class SystemUtilsProc : public ::testing::Test
{
protected:
    // Points the readers of system information at a folder of the test's own. The folder is not
    // emptied between tests, so each test writes or drops the files it depends on.
    void SetUp() override
    {
        m_root = TestFolder(QStringLiteral("proc"));
        C_TProcInfo::SetRoot(m_root);
    }
    // The root is shared by the whole process. Left in place, it would make
    // MachineInformationOfThisSystem read the made-up files.
    void TearDown() override { C_TProcInfo::SetRoot(QString()); }
    // A fatal assertion inside a helper leaves only the helper: the test is marked as failed but
    // its body runs on.
    void Put(const char* name, const QByteArray& content)
    {
        ASSERT_TRUE(WriteSystemFile(m_root + QLatin1Char('/') + QLatin1String(name), content));
    }
    void Drop(const char* name) { QFile::remove(m_root + QLatin1Char('/') + QLatin1String(name)); }
    QString m_root;
};

TEST_F(SystemUtilsProc, CPUUsageSincePreviousCall)
{
    // Back to the state before any call (a zero sample), whatever ran before in this program.
    Put("stat", "cpu  0 0 0 0 0 0 0 0 0 0\n");
    // The result is thrown away; the call is made for the sample it stores, against which the next
    // one is measured.
    GetCPUUsage();
    // idle 800 + 0 of 1000: 20 % busy since "system start".
    Put("stat", "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0 0 0\n");
    EXPECT_EQ(GetCPUUsage(), 20);
    // The same file again makes both differences zero. This case has a fixed answer, 100, instead
    // of a division by zero.
    EXPECT_EQ(GetCPUUsage(), 100);  // no time passed
    // idle +200 (idle and iowait) of +300: 100 - 20000 / 300 = 100 - 66.
    Put("stat", "cpu  150 0 150 900 100 0 0 0 0 0\n");
    // The total goes from 1000 to 1300 and idle plus iowait from 800 to 1000. The integer division
    // gives 66, so the result is 34 and not 33.
    EXPECT_EQ(GetCPUUsage(), 34);
    // Guest time is inside user time already and is not counted twice.
    Put("stat", "cpu  250 0 150 1000 100 0 0 0 100 100\n");
    // User, system, idle and iowait now add up to 1500, which is 200 more, and 100 of that is
    // idle: 50 %. Adding the two guest columns would make it 100 of 400 and give 75.
    EXPECT_EQ(GetCPUUsage(), 50);
    Drop("stat");
    // -1 stands for no reading, both for a missing file and for one without a usable cpu line, so
    // callers can tell it from an idle machine's 0.
    EXPECT_EQ(GetCPUUsage(), -1);
    Put("stat", "garbage\n");
    EXPECT_EQ(GetCPUUsage(), -1);
}

TEST_F(SystemUtilsProc, MemoryInfoText)
{
    // The free figure comes from MemAvailable, not MemFree: 1572864 / 1024 = 1536. The MemFree
    // value of 1 kB would show up as 0.001.
    Put("meminfo", "MemTotal:        2097152 kB\nMemFree:           1 kB\nMemAvailable:    1572864 kB\n");
    EXPECT_EQ(GetMemoryInfo(), "Total Memory : 2048.000Mo  Free Memory : 1536.000Mo");
    Put("meminfo", "MemTotal:        1000 kB\nMemAvailable:    1 kB\n");
    // Rounded to three decimals: 1000 / 1024 = 0.9766 and 1 / 1024 = 0.00098.
    EXPECT_EQ(GetMemoryInfo(), "Total Memory : 0.977Mo  Free Memory : 0.001Mo");
    Drop("meminfo");
    // A missing file gives zeros in the usual text, not an error or an empty string.
    EXPECT_EQ(GetMemoryInfo(), "Total Memory : 0.000Mo  Free Memory : 0.000Mo");
}

TEST_F(SystemUtilsProc, CPUName)
{
    // The name is the text after the colon with the blanks removed. Several processors still give
    // one name.
    Put("cpuinfo", "processor\t: 0\nvendor_id\t: Test\nmodel name\t: Test CPU @ 3.00GHz\nflags\t\t: fpu\n\n"
                   "processor\t: 1\nmodel name\t: Test CPU @ 3.00GHz\n");
    EXPECT_EQ(GetCPUName(), "Test CPU @ 3.00GHz");
    Put("cpuinfo", "processor\t: 0\nBogoMIPS\t: 50.00\n");
    EXPECT_EQ(GetCPUName(), "unknown CPU");
    Drop("cpuinfo");
    EXPECT_EQ(GetCPUName(), "unknown CPU");
}

TEST(SystemUtils, MachineInformationOfThisSystem)
{
    // The real figure depends on the load and on whichever sample came before, so only its range
    // can be checked.
    const int usage = GetCPUUsage();
    EXPECT_GE(usage, 0);
    EXPECT_LE(usage, 100);
    const QRegularExpression memory(QStringLiteral("^Total Memory : [0-9]+\\.[0-9]{3}Mo  Free Memory : [0-9]+\\.[0-9]{3}Mo$"));
    EXPECT_TRUE(memory.match(GetMemoryInfo()).hasMatch()) << GetMemoryInfo().toStdString();
    EXPECT_FALSE(GetMemoryInfo().startsWith(QStringLiteral("Total Memory : 0.000")));
    const QString os = GetOSName();
    EXPECT_FALSE(os.isEmpty());
    EXPECT_FALSE(os.contains(QLatin1Char(' ')));
    // Blanks in the system's name become underscores, which keeps it a single word.
    EXPECT_EQ(os, QSysInfo::prettyProductName().replace(QLatin1Char(' '), QLatin1Char('_')));
    EXPECT_FALSE(GetCPUName().isEmpty());
}

TEST(SystemUtils, HelperLibraryIsMissingHere)
{
    // Without the helper library the scale falls back to 100 percent.
    EXPECT_EQ(GetWindowDPIScale(0), 100);
    quint32 code = 7, type = 7, pen = 7;
    qint32 x = 7, y = 7;
    // A return of 0 means that no data was delivered, and the outputs must keep what the caller
    // put there: three times 7 is 21, twice 7 is 14.
    EXPECT_EQ(GetPointerInfos(nullptr, &code, &type, &pen, &x, &y), 0);
    EXPECT_EQ(code + type + pen, 21u);
    EXPECT_EQ(x + y, 14);
    // Freeing is allowed with nothing loaded, and later calls still get the fallback.
    FreeHelperLibrary();
    EXPECT_EQ(GetWindowDPIScale(0), 100);
}

// ---- running programs ------------------------------------------------------------------

TEST(SystemUtils, RunProcessExitCodesAndFailures)
{
    // The program's own exit code comes back unchanged when it ends normally. Failures to start,
    // crashes, time-outs and stops have constants of their own.
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exit 3"}, QString()), 3);
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exit 0"}, QString()), 0);
    EXPECT_EQ(RunProcess(TestSupport::HomeDir() + "/no/such/program", {}, QString()), kRunProcessFailedToStart);
    EXPECT_EQ(RunProcess("no-such-program-anywhere", {}, QString()), kRunProcessFailedToStart);
    // The file is created without the execute permission, so it exists and holds a valid script
    // but cannot be started.
    const QString plain = TestFolder("run") + "/not-executable";
    ASSERT_TRUE(WriteSystemFile(plain, "#!/bin/sh\nexit 0\n"));
    EXPECT_EQ(RunProcess(plain, {}, QString()), kRunProcessFailedToStart);
    // In the shell $$ is its own process id, so it ends by a signal and has no exit code to
    // return.
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "kill -9 $$"}, QString()), kRunProcessCrashed);
    // Standard input is empty, so a program reading it ends at once.
    EXPECT_EQ(RunProcess("/bin/cat", {}, QString(), 5000, 5000), 0);
    // An output file that cannot be written: the program is not run.
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exit 0"}, TestSupport::HomeDir() + "/no/such/folder/out.txt"),
              kRunProcessFailedToStart);
}

TEST(SystemUtils, RunProcessTimeOutIsNotSuccess)
{
    // The program needs 5 seconds and the last argument allows 150 ms, so the limit expires while
    // it is still running.
    EXPECT_EQ(RunProcess("/bin/sleep", {"5"}, QString(), 5000, 150), kRunProcessTimedOut);
}

// A stop asked from another thread kills the run at once; a run that ends by itself keeps
// its exit code, and its time limit still holds.
TEST(SystemUtils, RunProcessStopsWhenAskedWhileWaiting)
{
    std::atomic<bool> stop{false};
    const QString started = TestFolder("stop") + "/started";
    std::thread asker([&] {
        // The stop is asked for only once the program has shown that it runs. If the marker does
        // not appear, the bound ends the loop after 20 seconds and the stop is set anyway, so the
        // thread can be joined.
        const QDeadlineTimer bound(20000);
        while (!QFileInfo::exists(started) && !bound.hasExpired()) QThread::msleep(5);
        stop = true;
    });
    QElapsedTimer took;
    took.start();
    // The program starts a child of its own, which the stop takes too.
    const QString child = TestFolder("stop") + "/child";
    // After the script text, the first argument becomes $0 and the second $1. The child's id is
    // written before the marker is touched, so it is on disk by the time the stop is asked for.
    // The final wait keeps the shell alive while its child sleeps.
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "/bin/sleep 20 & echo $! > \"$1\"; touch \"$0\"; wait", started, child},
                         QString(), [&] { return stop.load(); }),
              kRunProcessStopped);
    asker.join();
    // The child sleeps for 20 seconds, so a run that merely waited for it would miss this bound.
    EXPECT_LT(took.elapsed(), 15000) << "killed, not waited for";
    const QByteArray pid = ReadSystemFile(child).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // The state letter stands two characters after the closing parenthesis of the command name.
    // The last parenthesis is searched for because the name may contain some itself. A zombie,
    // 'Z', counts as gone: it was killed and is only waiting to be collected by its parent.
    const auto alive = [&] {
        QFile stat("/proc/" + QString::fromLatin1(pid) + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
    };
    // The process may take a moment to vanish after the kill, so its state is polled instead of
    // checked once.
    const QDeadlineTimer gone(10000);
    while (alive() && !gone.hasExpired()) QThread::msleep(5);
    EXPECT_FALSE(alive()) << "the program's child is killed with it";
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "exit 5"}, QString(), [] { return false; }), 5);
    EXPECT_EQ(RunProcess("/bin/sleep", {"5"}, QString(), [] { return false; }, 5000, 150), kRunProcessTimedOut);
}

TEST(SystemUtils, RunProcessWritesOutputFileTruncatedFirst)
{
    const QString out = TestFolder("run") + "/out.txt";
    // The old content is longer than the new, so anything left of it would show behind "hello".
    // The text sent to standard error must not reach the file either.
    ASSERT_TRUE(WriteSystemFile(out, QByteArray(1000, '#')));
    EXPECT_EQ(RunProcess("/bin/sh", {"-c", "printf hello; printf oops >&2; exit 4"}, out), 4);
    EXPECT_EQ(ReadSystemFile(out), QByteArray("hello"));
}

TEST(SystemUtils, RunProcessPassesArgumentsVerbatim)
{
    const QString folder = TestFolder("verbatim");
    const QString marker = folder + "/X";
    const QString out = folder + "/args.txt";
    // Each entry would change if a shell or a joined command line handled it: blanks, quotes, a
    // second command, a variable, a backslash, backquotes. The empty one would disappear
    // altogether.
    const QStringList arguments{"a b", "\"quoted\"", "a; touch " + marker, "it's", "$HOME", "/x/y\\z", "", "`id`"};

    // Each argument arrives as one, unchanged: printed one per line by a shell that never evaluates them.
    QStringList printer{"-c", "printf '[%s]\\n' \"$@\"", "sh"};
    // The extra "sh" fills $0, so the arguments under test start at $1. printf repeats its format
    // for each of them, and the brackets make the empty one visible as [].
    EXPECT_EQ(RunProcess("/bin/sh", printer + arguments, out), 0);
    QString expected;
    for (const QString& a : arguments) expected += "[" + a + "]\n";
    EXPECT_EQ(QString::fromUtf8(ReadSystemFile(out)), expected);

    // Not a shell: nothing in an argument is run.
    EXPECT_EQ(RunProcess("/bin/echo", {"a; touch " + marker, "&&", "touch", marker}, out), 0);
    EXPECT_EQ(QString::fromUtf8(ReadSystemFile(out)), "a; touch " + marker + " && touch " + marker + "\n");
    // The marker would exist if either run had treated "touch" as a command.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(SystemUtils, StartDetachedGoesThroughTheDesktop)
{
    // While the recorder is in scope, start requests are noted in it and get the answer set by
    // SetAnswer, so the tools named here need not exist.
    C_TDesktopRecorder desktop;
    EXPECT_TRUE(StartDetached("/opt/x/tool", QStringList{"-a", "b c"}));
    // The overload taking a single string passes it on as one argument and does not split it at
    // the blank.
    EXPECT_TRUE(StartDetached("/opt/x/other", QStringLiteral("one arg")));
    desktop.SetAnswer(false);
    EXPECT_FALSE(StartDetached("/opt/x/tool", QStringList()));
    // The refused request is recorded too. The check is fatal because the lines below index the
    // list.
    ASSERT_EQ(desktop.m_started.size(), 3);
    EXPECT_EQ(desktop.m_started[0].first, "/opt/x/tool");
    EXPECT_EQ(desktop.m_started[0].second, (QStringList{"-a", "b c"}));
    EXPECT_EQ(desktop.m_started[1].first, "/opt/x/other");
    EXPECT_EQ(desktop.m_started[1].second, QStringList{"one arg"});
    EXPECT_TRUE(desktop.m_started[2].second.isEmpty());
}

TEST(SystemUtils, OpenUrl)
{
    C_TDesktopRecorder desktop;
    // An empty address is refused before the desktop is asked, as the empty list shows.
    EXPECT_FALSE(OpenUrl(QString()));
    EXPECT_TRUE(desktop.m_urls.isEmpty());
    EXPECT_TRUE(OpenUrl("https://example.org/page?a=1&b=%20x"));
    desktop.SetAnswer(false);
    EXPECT_FALSE(OpenUrl("https://example.org/other"));
    ASSERT_EQ(desktop.m_urls.size(), 2);
    // The encoded form must match byte for byte: %20 is neither decoded nor encoded a second time.
    EXPECT_EQ(desktop.m_urls[0].toEncoded(), QByteArray("https://example.org/page?a=1&b=%20x"));
}

// ---- calendar pages --------------------------------------------------------------------

class SystemUtilsAgenda : public ::testing::Test
{
protected:
    // 15 March 2024, 15:30 at UTC+1, for 1 h 30 min.
    const QDateTime m_start{QDate(2024, 3, 15), QTime(15, 30, 42), Qt::OffsetFromUTC, 3600};
    // In UTC the event runs from 14:30:42 to 16:00:42. The expected pages show 143000Z and
    // 160000Z, so seconds are dropped.
    const QDateTime m_end = m_start.addSecs(90 * 60);
    const QString m_title = QString::fromUtf8("R\xc3\xa9union d'\xc3\xa9quipe");
    const QString m_location = QStringLiteral("Salle 2/B");
    const QString m_description = QStringLiteral("Ordre: a&b=c~_-.");
    // Encoded as UTF-8 bytes, which makes the accented letter %C3%A9. Of the punctuation in the
    // three texts only ~ _ - and . stay as they are.
    static constexpr const char* kTitle = "R%C3%A9union%20d%27%C3%A9quipe";
    static constexpr const char* kLocation = "Salle%202%2FB";
    static constexpr const char* kDescription = "Ordre%3A%20a%26b%3Dc~_-.";
};

TEST_F(SystemUtilsAgenda, PagesOfTheThreeServices)
{
    // All values go into one arg call, which replaces the markers in a single pass. With chained
    // calls, the percent signs of an encoded text, such as %20, could be taken for further
    // markers.
    const QString google = QStringLiteral(
        "https://calendar.google.com/calendar/r/eventedit?text=%1&dates=20240315T143000Z/20240315T160000Z"
        "&details=%2&location=%3&pli=1").arg(kTitle, kDescription, kLocation);
    const QString outlook = QStringLiteral(
        "https://outlook.live.com/owa/?path=/calendar/action/compose&rru=addevent&startdt=20240315T143000Z"
        "&enddt=20240315T160000Z&subject=%1&location=%2&body=%3").arg(kTitle, kLocation, kDescription);
    // This page takes the length as hours and minutes in place of an end time: 90 minutes is 0130.
    const QString yahoo = QStringLiteral(
        "https://calendar.yahoo.com/?v=60&view=d&type=20&title=%1&st=20240315T143000Z&dur=0130&desc=%2&in_loc=%3")
        .arg(kTitle, kDescription, kLocation);

    C_TDesktopRecorder desktop;
    const struct { const char* service; QString url; } cases[] = {
        {"google", google}, {"Google", google}, {"GOOGLE", google}, {"outlook", outlook}, {"OutLook", outlook},
        {"yahoo", yahoo},
    };
    for (const auto& c : cases) {
        // The recorder serves all cases, so it is emptied to let each one find exactly its own
        // address.
        desktop.m_urls.clear();
        EXPECT_EQ(MakeAgendaUrl(c.service, m_title, m_location, m_description, m_start, m_end), c.url) << c.service;
        EXPECT_TRUE(CreateAgenda(c.service, m_title, m_location, m_description, m_start, m_end));
        ASSERT_EQ(desktop.m_urls.size(), 1) << c.service;
        // Compares what the desktop received as well as the built text, so a change made on the
        // way through QUrl would be noticed.
        EXPECT_EQ(QString::fromLatin1(desktop.m_urls[0].toEncoded()), c.url) << c.service;
    }
}

TEST_F(SystemUtilsAgenda, UnknownServiceOpensNothing)
{
    C_TDesktopRecorder desktop;
    // An unknown or empty service name is reported as false and gives an empty address, without
    // falling back to one of the known services.
    EXPECT_FALSE(CreateAgenda("icloud", m_title, m_location, m_description, m_start, m_end));
    EXPECT_FALSE(CreateAgenda(QString(), m_title, m_location, m_description, m_start, m_end));
    EXPECT_TRUE(desktop.m_urls.isEmpty());
    EXPECT_TRUE(MakeAgendaUrl("icloud", m_title, m_location, m_description, m_start, m_end).isEmpty());
}

TEST_F(SystemUtilsAgenda, YahooDuration)
{
    // Whole minutes only, rounded down: 59 seconds is 0000. Hours run on past a day, so 25 h 5 min
    // 59 s is 2505, and past two digits, so 100 h is 10000. An end before the start counts as no
    // time.
    const struct { qint64 seconds; const char* duration; } cases[] = {
        {90 * 60, "0130"}, {59, "0000"}, {25 * 3600 + 5 * 60 + 59, "2505"}, {100 * 3600, "10000"}, {-3600, "0000"},
    };
    for (const auto& c : cases) {
        const QString url = MakeAgendaUrl("yahoo", "t", "l", "d", m_start, m_start.addSecs(c.seconds));
        // The & on both sides makes the match exact; without the second, 1000 would also match
        // 10000.
        EXPECT_TRUE(url.contains(QStringLiteral("&dur=%1&").arg(c.duration))) << url.toStdString();
    }
}

TEST_F(SystemUtilsAgenda, TimesAreWrittenInUTC)
{
    // The two times use different offsets on purpose. 20:05 at five hours behind UTC is 01:05 on
    // the next day, which here also changes the year.
    const QDateTime utc(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC);
    const QDateTime west(QDate(2023, 12, 31), QTime(20, 5), Qt::OffsetFromUTC, -5 * 3600);
    const QString url = MakeAgendaUrl("google", "", "", "", utc, west);
    EXPECT_TRUE(url.contains("&dates=20231231T235900Z/20240101T010500Z&")) << url.toStdString();
    // An empty title keeps its parameter, with nothing after the equals sign.
    EXPECT_TRUE(url.contains("?text=&dates=")) << url.toStdString();
}

TEST_F(SystemUtilsAgenda, ServiceAddressesAreSettings)
{
    EXPECT_EQ(GetAgendaServiceAddress("google"), "https://calendar.google.com");
    EXPECT_EQ(GetAgendaServiceAddress("OUTLOOK"), "https://outlook.live.com");
    EXPECT_EQ(GetAgendaServiceAddress("yahoo"), "https://calendar.yahoo.com");
    // The name is matched without regard to case, and the path of the new address is kept in front
    // of the page's own path.
    SetAgendaServiceAddress("Google", "http://127.0.0.1:9/cal");
    EXPECT_TRUE(MakeAgendaUrl("google", "t", "l", "d", m_start, m_end)
                    .startsWith("http://127.0.0.1:9/cal/calendar/r/eventedit?text=t&"));
    // An empty address brings the default back. The setting outlasts the test, so leaving it
    // changed would break the page tests if they ran later in the same process.
    SetAgendaServiceAddress("google", QString());
    EXPECT_EQ(GetAgendaServiceAddress("google"), "https://calendar.google.com");
    EXPECT_TRUE(GetAgendaServiceAddress("icloud").isEmpty());
}

// ---- clipboard -------------------------------------------------------------------------

TEST(SystemUtils, Clipboard)
{
    SetClipboardText(QString::fromUtf8("h\xc3\xa9llo"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("h\xc3\xa9llo"));
    // Width and height differ, so swapped dimensions would be noticed.
    QPixmap pixmap(4, 3);
    pixmap.fill(Qt::red);
    SetClipboardPixmap(pixmap);
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
}

// ---- resource bundles ------------------------------------------------------------------

class SystemUtilsBundles : public ::testing::Test
{
protected:
    // A bundle holding ":/QRCPackage/<name>/version.info"; empty when rcc failed.
    QString MakeBundle(const QString& fileName, const QString& name)
    {
        // The usual Qt 5 location is tried before the search path, where rcc may be absent or
        // belong to another Qt.
        QString rcc = QStringLiteral("/usr/lib/qt5/bin/rcc");
        if (!QFile::exists(rcc)) rcc = QStandardPaths::findExecutable(QStringLiteral("rcc"));
        if (rcc.isEmpty()) return QString();
        const QString folder = TestFolder("bundles/src-" + name);
        if (!WriteSystemFile(folder + "/version.info", "1.2.3\r\n")) return QString();
        const QByteArray qrc = "<RCC><qresource prefix=\"/QRCPackage/" + name.toUtf8()
                               + "\"><file>version.info</file></qresource></RCC>\n";
        if (!WriteSystemFile(folder + "/bundle.qrc", qrc)) return QString();
        const QString path = TestFolder("bundles") + QLatin1Char('/') + fileName;
        QProcess process;
        // The file name in the qrc is relative, so rcc runs in the folder that holds it. With
        // -binary it writes a bundle that can be registered at run time instead of C++ source.
        process.setWorkingDirectory(folder);
        process.start(rcc, {"-binary", "bundle.qrc", "-o", path});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) return QString();
        return path;
    }
};

TEST_F(SystemUtilsBundles, NeverRegisteredIsReleasedAtOnce)
{
    // Releasing what is not registered counts as success: the wanted state is already there.
    EXPECT_TRUE(UnregisterResourceFile(TestSupport::HomeDir() + "/never/registered.dat"));
    // A missing file does not register and is not recorded as registered.
    const QString missing = TestSupport::HomeDir() + "/missing/Missing.dat";
    EXPECT_FALSE(RegisterResourceFile(missing));
    EXPECT_TRUE(UnregisterResourceFile(missing));
}

TEST_F(SystemUtilsBundles, RegisterUnderBaseNameOnce)
{
    const QString path = MakeBundle("Main_DESC.dat", "Probe");
    ASSERT_FALSE(path.isEmpty()) << "rcc (qtbase5-dev-tools) did not make the bundle";
    const QString internal = QStringLiteral(":/QRCPackage/Probe/version.info");
    // Makes sure that the file found later comes from this registration and not from an earlier
    // one.
    EXPECT_FALSE(QFile::exists(internal));

    EXPECT_TRUE(RegisterResourceFile(path));
    // One registration makes the content reachable twice: under its own path, and below a root
    // named after the bundle file, here Main_DESC.
    EXPECT_EQ(ReadSystemFile(internal), QByteArray("1.2.3\r\n"));
    EXPECT_TRUE(QFile::exists(":/Main_DESC/QRCPackage/Probe/version.info"));
    // A second registration is not made: one release removes the bundle.
    EXPECT_TRUE(RegisterResourceFile(path));
    // Were registrations counted, the file would still be there after this single release.
    EXPECT_TRUE(UnregisterResourceFile(path));
    EXPECT_FALSE(QFile::exists(internal));
    EXPECT_TRUE(UnregisterResourceFile(path));

    // Registered again after the release.
    EXPECT_TRUE(RegisterResourceFile(path));
    EXPECT_TRUE(QFile::exists(internal));
    EXPECT_TRUE(UnregisterResourceFile(path));
    EXPECT_FALSE(QFile::exists(internal));
}

TEST_F(SystemUtilsBundles, RootIsTheBaseNameWithoutTheLastExtension)
{
    // Only the last extension is cut, so the root is "pack.v2" and not "pack".
    const QString path = MakeBundle("pack.v2.rcc", "Dotted");
    ASSERT_FALSE(path.isEmpty()) << "rcc (qtbase5-dev-tools) did not make the bundle";
    EXPECT_TRUE(RegisterResourceFile(path));
    EXPECT_TRUE(QFile::exists(":/pack.v2/QRCPackage/Dotted/version.info"));
    EXPECT_TRUE(UnregisterResourceFile(path));
    EXPECT_FALSE(QFile::exists(":/QRCPackage/Dotted/version.info"));
}
