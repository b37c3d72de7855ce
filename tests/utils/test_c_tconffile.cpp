/*
 * Exercises saving and loading of the encrypted configuration file and the envelope functions
 * beneath it. Lines of the form key:=value go through C_TConfFile or C_TCrypto into stored bytes,
 * and the tests open, rebuild or damage those bytes and load them again. The fixture gives each
 * test its own folder and an empty log, since messages are checked as well as entries.
 * HandMadeFile builds files without Save, so that reader and writer are checked apart, and the
 * random generators have fixed seeds so that a failing round can be repeated.
 */
#include "c_tconffile.h"
#include "c_tcrypto.h"
#include "c_tcryptoxor32.h"
#include "tdeployment.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Matches the message to its very end, with the CR LF that closes a log line, so a longer message
// with the same beginning does not count.
bool LoggedError(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines)
        if (line.endsWith(QStringLiteral(" <ERROR> ") + text + QStringLiteral("\r\n"))) return true;
    return false;
}

bool AnyErrorStartsWith(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines)
        if (line.contains(QStringLiteral(" <ERROR> ") + text)) return true;
    return false;
}

class ConfFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_dir = TestSupport::HomeDir() + QStringLiteral("/conf-") + QString::fromLatin1(info->name());
        QDir(m_dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir));
        TestSupport::TakeLogLines();
    }

    QString Path(const QString& name = QStringLiteral("nolu.client.conf")) const { return m_dir + QLatin1Char('/') + name; }

    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives a text instead of an empty array, so a check against
        // an empty stored file cannot pass by its absence.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // ASSERT macros return from the function they stand in, which must therefore return void; a
    // failure here ends the helper, not the calling test.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static mode_t Mode(const QString& path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return mode_t(-1);
        // The mask also lets the setuid, setgid and sticky bits through, so a comparison with 0600
        // rules them out as well.
        return st.st_mode & 07777;
    }
    static Entries EntriesOf(C_TConfFile& conf)
    {
        Entries out;
        // Value adds a key it does not find, so it is asked only for keys that GetKeys has listed;
        // reading this way leaves the configuration unchanged.
        for (const QString& key : conf.GetKeys()) out.emplace_back(key, conf.Value(key));
        return out;
    }
    // Loads with a second object, because Load merges into what is present and entries left from
    // the saving side would hide a loss. A function returning a value cannot use ASSERT, hence
    // EXPECT.
    Entries SaveAndReload(const Entries& entries)
    {
        C_TConfFile conf;
        conf.SetPath(Path());
        for (const auto& [k, v] : entries) conf.Value(k) = v;
        EXPECT_TRUE(conf.Save());
        C_TConfFile back;
        back.SetPath(Path());
        EXPECT_TRUE(back.Load());
        return EntriesOf(back);
    }

    QString m_dir;
};

// A stored file made by hand from the documented layout: the version byte, then the
// mask, the masked inner key, text bytes interleaved with filler, a trailing 0; the inner
// pass over the interleaved part, the outer pass over the whole envelope.
QByteArray HandMadeFile(int version, quint64 innerKey, int innerVariant, const QByteArray& text,
                        quint32 mask = 0x5A17C3E9u, bool innerPass = true)
{
    // n text bytes need 2n + 13: 4 for the mask, 8 for the inner key, a pair per text byte and the
    // closing 0. For 11 bytes of text that is 35, and 36 with the version byte.
    const int n = text.size();
    QByteArray env(2 * n + 13, '\0');
    uchar* e = reinterpret_cast<uchar*>(env.data());
    qToLittleEndian<quint32>(mask, e);
    // The 32-bit mask is repeated in both halves of a 64-bit word: mask 0x77 gives
    // 0x0000007700000077 to XOR with the key. A reader undoes it with the same XOR, having read
    // the mask first.
    qToLittleEndian<quint64>(innerKey ^ ((quint64(mask) << 32) | mask), e + 4);
    for (int i = 0; i < n; ++i) {
        e[12 + 2 * i] = uchar(text[i]);
        // The filler depends only on the position, 11 for the first byte and 48 for the second,
        // and the remainder by 255 keeps it in 0 to 254.
        e[13 + 2 * i] = uchar((i * 37 + 11) % 255);
    }
    if (innerPass) {
        // Starts past the 12 header bytes and takes in the closing 0, hence 2n + 1. With innerPass
        // false the body stays as it is, which two of the damaged-file cases use.
        EXPECT_TRUE(C_TCryptoXOR32(innerKey).Encrypt(env.data() + 12, 2 * n + 1, innerVariant));
    }
    // The outer pass comes last, over the header too, so a reader must undo it before it can see
    // the mask and inner key. The version byte is added after it and stays readable.
    EXPECT_TRUE(C_TCryptoXOR32(TDeployment::kConfigurationKey).Encrypt(env.data(), env.size(), 1));
    return char(version) + env;
}

}  // namespace

TEST_F(ConfFileTest, EmptyConfigurationSavesFourteenOwnerOnlyBytes)
{
    const mode_t oldMask = ::umask(0);  // even a permissive umask must not widen the mode
    C_TConfFile conf;
    conf.SetPath(Path());
    // The umask belongs to the whole process, and a failing ASSERT would leave the test before the
    // reset; so the result is only stored here and checked once the mask is back.
    const bool saved = conf.Save();
    ::umask(oldMask);
    ASSERT_TRUE(saved);
    const QByteArray bytes = ReadFile(Path());
    ASSERT_EQ(bytes.size(), 14);
    EXPECT_EQ(bytes[0], char(2));
    EXPECT_EQ(Mode(Path()), mode_t(0600));

    C_TConfFile back;
    back.SetPath(Path());
    EXPECT_TRUE(back.Load());
    EXPECT_TRUE(back.GetKeys().isEmpty());
}

TEST_F(ConfFileTest, ExistingFileIsTightenedToOwnerOnlyOnSave)
{
    WriteFile(Path(), "old");
    ASSERT_TRUE(QFile::setPermissions(Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(Mode(Path()), mode_t(0644));
    C_TConfFile conf;
    conf.SetPath(Path());
    conf.Value(QStringLiteral("RoomPswd")) = QStringLiteral("secret");
    ASSERT_TRUE(conf.Save());
    EXPECT_EQ(Mode(Path()), mode_t(0600));
}

TEST_F(ConfFileTest, EntriesRoundTripInOrder)
{
    // These values try the reader's rules: url holds the separator but its line is cut at the
    // first one only, empty is stored as a line ending in :=, and leading blanks and the closing
    // tab must not be trimmed.
    const Entries entries = {
        {QStringLiteral("#1#"), QStringLiteral("1")},
        {QStringLiteral("DeviceUID"), QStringLiteral("0123456789abcdef0123456789abcdef")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("url"), QStringLiteral("a:=b:=c")},
        {QStringLiteral("unicode"), QStringLiteral(u"caf\u00e9 \u4f1a\u8b70 \U0001F600")},
        {QStringLiteral("spaces and = signs"), QStringLiteral(" x = y \t")},
        {QStringLiteral("long"), QString(5000, QLatin1Char('L'))},
    };
    EXPECT_EQ(SaveAndReload(entries), entries);
}

TEST_F(ConfFileTest, LineBreaksInAValueAreNotStoredAndTheFileStaysWhole)
{
    // A value with a line break would be cut into two lines, and every later start would find
    // the file torn and copy it aside.
    TestSupport::TakeLogLines();
    C_TConfFile conf;
    conf.SetPath(Path());
    // Of the control characters, line feed and 0x01 are dropped while carriage return and tab
    // stay. The literal is split after \x01 because the e of end is a hexadecimal digit and would
    // be read as part of the escape.
    conf.Value(QStringLiteral("Pseudo")) = QStringLiteral("first\nsecond\r\n\x01" "end\tx");
    conf.Value(QStringLiteral("Login")) = QStringLiteral("ann@example.test");
    ASSERT_TRUE(conf.Save());
    const QStringList warnings = TestSupport::TakeLogLines().filter(QStringLiteral("WARNING"));
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("Pseudo")));
    EXPECT_FALSE(warnings.first().contains(QStringLiteral("second"))) << "the value is not logged";

    C_TConfFile back;
    back.SetPath(Path());
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(EntriesOf(back), (Entries{{QStringLiteral("Pseudo"), QStringLiteral("firstsecond\rend\tx")},
                                        {QStringLiteral("Login"), QStringLiteral("ann@example.test")}}));
    EXPECT_FALSE(back.GetLastLoadInfo().torn);
    EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".bad")));
}

TEST_F(ConfFileTest, TwoSavesDifferButLoadEqual)
{
    C_TConfFile conf;
    conf.SetPath(Path());
    conf.Value(QStringLiteral("RoomPswd")) = QStringLiteral("hunter2");
    conf.Value(QStringLiteral("#7#")) = QStringLiteral("on");
    const QByteArray text = "RoomPswd:=hunter2\n#7#:=on\n";

    ASSERT_TRUE(conf.Save());
    const QByteArray first = ReadFile(Path());
    ASSERT_TRUE(conf.Save());
    const QByteArray second = ReadFile(Path());
    // Equal text gives different bytes of equal length: 26 text bytes make 1 + 52 + 13 = 66 in
    // both saves.
    ASSERT_EQ(first.size(), 1 + 2 * text.size() + 13);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.contains("hunter2"));

    for (const QByteArray& stored : {first, second}) {
        WriteFile(Path(), stored);
        C_TConfFile back;
        back.SetPath(Path());
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(EntriesOf(back), EntriesOf(conf));
    }
}

// Opens a saved file step by step from the documented layout, independently of Decrypt.
TEST_F(ConfFileTest, SavedFileFollowsTheDocumentedLayout)
{
    C_TConfFile conf;
    conf.SetPath(Path());
    conf.Value(QStringLiteral("key")) = QStringLiteral("value");
    ASSERT_TRUE(conf.Save());
    QByteArray stored = ReadFile(Path());
    const QByteArray text = "key:=value\n";
    ASSERT_EQ(stored.size(), 1 + 2 * text.size() + 13);
    ASSERT_EQ(stored[0], char(2));

    QByteArray env = stored.mid(1);
    ASSERT_TRUE(C_TCryptoXOR32(TDeployment::kConfigurationKey).Decrypt(env.data(), env.size(), 1));
    const uchar* e = reinterpret_cast<const uchar*>(env.constData());
    const quint32 mask = qFromLittleEndian<quint32>(e);
    const quint64 innerKey = qFromLittleEndian<quint64>(e + 4) ^ ((quint64(mask) << 32) | mask);
    // the inner key is the key of a random selector r, which the top lane still shows whole
    const quint16 r = quint16((innerKey ^ TDeployment::kMixingConstant) >> 48);
    // r is taken from the top 16 bits alone; rebuilding the key from it and getting all 64 bits
    // back shows that the stored key is one KeyFromSelector can make.
    EXPECT_EQ(innerKey, C_TCryptoXOR32::KeyFromSelector(r));
    // The low four bits of the inner key choose the variant, so the key has to be recovered before
    // this pass can be undone.
    ASSERT_TRUE(C_TCryptoXOR32(innerKey).Decrypt(env.data() + 12, env.size() - 12, int(innerKey & 0xF)));
    QByteArray plain;
    for (int i = 0; i < text.size(); ++i) {
        plain.append(env[12 + 2 * i]);
        EXPECT_NE(uchar(env[13 + 2 * i]), 255) << "filler is 0 to 254";
    }
    EXPECT_EQ(plain, text);
    EXPECT_EQ(env[env.size() - 1], '\0');
}

TEST_F(ConfFileTest, LinesAreCutAsTheReaderDefines)
{
    // Saved entries: a key holding ":=" is cut at it, an empty key is skipped, a line break
    // in a value is not stored (it would start a line, and a key, of its own).
    struct Case { const char* name; Entries saved; Entries loaded; };
    // The first case saves the line a:=b:=c, which is cut at the first separator into a and b:=c.
    // In the last, the key a:=1 with value x reads back as a with 1:=x, and the next line a:=y
    // replaces it.
    const std::vector<Case> cases = {
        {"key containing := is cut at it",
         {{QStringLiteral("a:=b"), QStringLiteral("c")}},
         {{QStringLiteral("a"), QStringLiteral("b:=c")}}},
        {"line feed in a value adds no key",
         {{QStringLiteral("k"), QStringLiteral("x\ny:=z")}, {QStringLiteral("n"), QStringLiteral("1")}},
         {{QStringLiteral("k"), QStringLiteral("xy:=z")}, {QStringLiteral("n"), QStringLiteral("1")}}},
        {"empty key is skipped",
         {{QString(), QStringLiteral("v")}, {QStringLiteral("after"), QStringLiteral("2")}},
         {{QStringLiteral("after"), QStringLiteral("2")}}},
        {"duplicate key in a file: the last wins",
         {{QStringLiteral("a:=1"), QStringLiteral("x")}, {QStringLiteral("a"), QStringLiteral("y")}},
         {{QStringLiteral("a"), QStringLiteral("y")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveAndReload(c.saved), c.loaded);
    }

    // Files made elsewhere: a line without ":=" is not taken, and from an empty line on the
    // rest is one line, which holds line feeds and is not taken either.
    const quint64 key = C_TCryptoXOR32::KeyFromSelector(5);
    struct Text { const char* name; QByteArray text; Entries loaded; };
    for (const Text& c : {Text{"a line without :=", "k:=x\nnothing\nn:=1\n",
                               {{QStringLiteral("k"), QStringLiteral("x")}, {QStringLiteral("n"), QStringLiteral("1")}}},
                          Text{"an empty line", "k:=x\n\nz:=1\nafter:=2\n", {{QStringLiteral("k"), QStringLiteral("x")}}}}) {
        SCOPED_TRACE(c.name);
        WriteFile(Path(), HandMadeFile(2, key, 5, c.text));
        C_TConfFile conf;
        conf.SetPath(Path());
        conf.SetKeepTorn(false);
        ASSERT_TRUE(conf.Load());
        EXPECT_EQ(EntriesOf(conf), c.loaded);
    }
}

TEST_F(ConfFileTest, LoadMergesIntoPresentEntries)
{
    {
        C_TConfFile conf;
        conf.SetPath(Path());
        conf.Value(QStringLiteral("b")) = QStringLiteral("file b");
        conf.Value(QStringLiteral("c")) = QStringLiteral("file c");
        ASSERT_TRUE(conf.Save());
    }
    C_TConfFile conf;
    conf.SetPath(Path());
    // b exists on both sides: the file's value wins but the key keeps its place, while c, known
    // only to the file, is added at the end.
    conf.Value(QStringLiteral("a")) = QStringLiteral("mine a");
    conf.Value(QStringLiteral("b")) = QStringLiteral("mine b");
    ASSERT_TRUE(conf.Load());
    const Entries expected = {{QStringLiteral("a"), QStringLiteral("mine a")},
                              {QStringLiteral("b"), QStringLiteral("file b")},
                              {QStringLiteral("c"), QStringLiteral("file c")}};
    EXPECT_EQ(EntriesOf(conf), expected);
}

TEST_F(ConfFileTest, ValueAddsMissingKeysAndRemoveDropsThem)
{
    C_TConfFile conf;
    EXPECT_FALSE(conf.Contains(QStringLiteral("x")));
    // Even this read adds x, with an empty value, which is why the next check finds it; Contains
    // asks without adding. Removing a key that is not there changes nothing.
    EXPECT_TRUE(conf.Value(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(conf.Contains(QStringLiteral("x")));
    conf.Value(QStringLiteral("y")) = QStringLiteral("1");
    conf.Remove(QStringLiteral("x"));
    conf.Remove(QStringLiteral("absent"));
    EXPECT_EQ(conf.GetKeys(), QStringList{QStringLiteral("y")});
    EXPECT_EQ(conf.Value(QStringLiteral("y")), QStringLiteral("1"));
}

TEST_F(ConfFileTest, HandMadeVersionOneAndTwoFilesRead)
{
    const QByteArray text = "#3#:=2\nRoomPswd:=p:=w\n";
    // The selector is picked so that the two versions differ: the key ends in 0xC, so version 2
    // opens the body with variant 12 where version 1 uses 1.
    const quint64 key = C_TCryptoXOR32::KeyFromSelector(0x4A7C);  // variant 12
    ASSERT_EQ(key & 0xF, 12u);
    struct Case { const char* name; int version; int innerVariant; };
    // version 1 always used variant 1 for the inner pass, whatever the key says
    const Case cases[] = {{"version 1", 1, 1}, {"version 2", 2, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path(), HandMadeFile(c.version, key, c.innerVariant, text));
        C_TConfFile conf;
        conf.SetPath(Path());
        ASSERT_TRUE(conf.Load());
        const Entries expected = {{QStringLiteral("#3#"), QStringLiteral("2")},
                                  {QStringLiteral("RoomPswd"), QStringLiteral("p:=w")}};
        EXPECT_EQ(EntriesOf(conf), expected);
        EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".bad")));
        // every save writes version 2
        ASSERT_TRUE(conf.Save());
        EXPECT_EQ(ReadFile(Path())[0], char(2));
    }
}

// A damaged file is accepted as empty, so the next save writes defaults over the
// user's settings: the unreadable bytes must survive beside it.
TEST_F(ConfFileTest, DamagedFilesAreKeptAsBadAndAddNothing)
{
    const QByteArray text = "Login:=someone\n";
    struct Case { const char* name; QByteArray stored; QString logged; };
    // Short and empty input fail on size, a wrong first byte on the version, and the last two on
    // the inner key: 0x123456789ABCDEFF ends in F, which names variant 15, and for key 0 no
    // particular message is required.
    const std::vector<Case> cases = {
        {"10 bytes", QByteArray(10, '\x02'), QStringLiteral("C_TCrypto::Decrypt Error Buffer too small")},
        {"empty file", QByteArray(), QStringLiteral("C_TCrypto::Decrypt Error Buffer too small")},
        {"version 3", HandMadeFile(3, C_TCryptoXOR32::KeyFromSelector(5), 5, text),
         QStringLiteral("C_TCrypto::Decrypt unknown crypto version")},
        {"version 0", HandMadeFile(0, C_TCryptoXOR32::KeyFromSelector(5), 5, text),
         QStringLiteral("C_TCrypto::Decrypt unknown crypto version")},
        {"inner variant 15", HandMadeFile(2, 0x123456789ABCDEFFULL, 0, text, 0x1u, false),
         QStringLiteral("C_TCryptoXOR32::Decrypt() unknow version 15")},
        {"inner key 0", HandMadeFile(2, 0, 0, text, 0x77u, false), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString badPath = Path() + QStringLiteral(".bad");
        QFile::remove(badPath);
        WriteFile(Path(), c.stored);
        TestSupport::TakeLogLines();

        C_TConfFile conf;
        conf.SetPath(Path());
        conf.Value(QStringLiteral("default")) = QStringLiteral("kept");
        // Load returns true although the content gave nothing; false is what a missing file gives,
        // as with absent.conf further down.
        EXPECT_TRUE(conf.Load());
        EXPECT_EQ(conf.GetKeys(), QStringList{QStringLiteral("default")});
        const QStringList lines = TestSupport::TakeLogLines();
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(LoggedError(lines, c.logged)) << lines.join(QString()).toStdString();
        }
        EXPECT_TRUE(AnyErrorStartsWith(lines, QStringLiteral("C_TConfFile ") + Path()));

        EXPECT_EQ(ReadFile(badPath), c.stored);
        EXPECT_EQ(Mode(badPath), mode_t(0600));
        // the save that follows leaves the unreadable file as it is
        ASSERT_TRUE(conf.Save());
        EXPECT_EQ(ReadFile(badPath), c.stored);
    }
}

// The lines whose every byte, line feed included, is still in its place in the text of a
// damaged stored file, and which the line feed before them still starts.
Entries IntactLines(QByteArray stored, const Entries& lines)
{
    QByteArray plain;
    // Decrypt's result does not matter here, since text that differs is dropped by the comparison
    // below. It takes a writable buffer, so stored is passed by value.
    C_TCrypto::Decrypt(stored.data(), stored.size(), plain);
    Entries out;
    int at = 0;
    for (const auto& [key, value] : lines) {
        const QByteArray line = (key + QStringLiteral(":=") + value + QLatin1Char('\n')).toUtf8();
        // at is where the line began in the undamaged text. If the line feed before it is broken,
        // the reader joins the line to the one before, so whole bytes alone are not enough: damage
        // to text byte 9, the line feed of #1#:=7919, costs line #2# too.
        const bool started = at == 0 || plain.mid(at - 1, 1) == "\n";
        if (started && plain.mid(at, line.size()) == line) out.emplace_back(key, value);
        at += line.size();
    }
    return out;
}

// The envelope has no checksum: a torn file opens into good lines and junk. The lines are
// numbered options, all of whose bytes are below 0x40: a flipped top bit makes them
// continuation bytes, never UTF-8 on their own, so every line the damage reaches is
// detectably bad and the good ones are known.
TEST_F(ConfFileTest, TornFilesGiveTheirGoodLinesOnlyAndAreCopiedAside)
{
    Entries lines;
    QByteArray text;
    for (int i = 1; i <= 60; ++i) {
        lines.emplace_back(QStringLiteral("#%1#").arg(i), QString::number(i * 7919 % 100000));
        text += (lines.back().first + QStringLiteral(":=") + lines.back().second + QLatin1Char('\n')).toUtf8();
    }
    const quint64 key = C_TCryptoXOR32::KeyFromSelector(0x4A7C);  // variant 12: three passes
    const QByteArray whole = HandMadeFile(2, key, int(key & 0xF), text);
    std::mt19937 rng(2026);

    struct Case { std::string name; QByteArray stored; Entries lines; };
    std::vector<Case> cases;
    {
        QByteArray torn = whole;
        const int half = torn.size() / 2;
        for (int i = half; i < torn.size(); ++i) torn[i] = '\0';
        const int body = 1 + 12 + 2;  // past the version byte, the header and the first line's start
        for (int f = 0; f < 20; ++f) {
            // Flips start at stored byte 15, the second text byte; one in the header would change
            // the mask or key and spoil the whole text. The same place can come up twice and be
            // restored, which does no harm, as IntactLines looks at the bytes themselves.
            const int at = body + int(rng() % uint(half - body));
            torn[at] = char(torn.at(at) ^ 0x80);
        }
        cases.push_back({"second half zeroed, 20 bytes flipped", torn, lines});
    }
    // Cutting at 64 leaves (64 - 12) / 2 = 26 text bytes: lines #1# and #2# with 10 and 11 bytes,
    // and 5 bytes of the third, which must not be taken.
    for (int cut = 64; cut < whole.size(); cut += 64)
        cases.push_back({"cut at " + std::to_string(cut), whole.left(cut), lines});
    {
        const Entries good = {{QStringLiteral("#7#"), QStringLiteral("1")}};
        QByteArray garbage(200, '\0');
        for (char& c : garbage) c = char(rng());
        // The envelope is complete here and the garbage lies behind it, so the text goes on past
        // the closing 0 with junk that must give no entry.
        cases.push_back({"one good line, garbage after it", HandMadeFile(2, key, int(key & 0xF), "#7#:=1\n") + garbage, good});
    }

    const QString badPath = Path() + QStringLiteral(".bad");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(badPath);
        WriteFile(Path(), c.stored);
        const Entries expected = IntactLines(c.stored, c.lines);
        // Without a single good line the load makes no torn copy, so such a case would not reach
        // the checks below.
        ASSERT_FALSE(expected.empty());
        TestSupport::TakeLogLines();

        C_TConfFile conf;
        conf.SetPath(Path());
        conf.SetKeepDamaged(false);  // a file that gives lines is copied aside whatever this says
        ASSERT_TRUE(conf.Load());
        EXPECT_TRUE(conf.GetLastLoadInfo().torn);
        EXPECT_EQ(EntriesOf(conf), expected);
        EXPECT_EQ(ReadFile(badPath), c.stored);
        EXPECT_EQ(Mode(badPath), mode_t(0600));
        const QString warning = QStringLiteral("C_TConfFile ") + Path() + QStringLiteral(" torn, ") +
                                QString::number(expected.size()) + QStringLiteral(" lines kept, the file copied to ") + badPath;
        QStringList warnings;
        for (const QString& line : TestSupport::TakeLogLines())
            if (line.contains(QStringLiteral(" <WARNING> "))) warnings << line;
        ASSERT_EQ(warnings.size(), 1) << warnings.join(QString()).toStdString();
        EXPECT_TRUE(warnings[0].endsWith(QStringLiteral(" <WARNING> ") + warning + QStringLiteral("\r\n"))) << warnings[0].toStdString();

        // The save writes the good lines whole, and the copy stays as it was.
        ASSERT_TRUE(conf.Save());
        EXPECT_EQ(ReadFile(badPath), c.stored);
        // The copy is removed so that the last check can tell whether loading the rewritten file
        // makes another.
        QFile::remove(badPath);
        C_TConfFile again;
        again.SetPath(Path());
        ASSERT_TRUE(again.Load());
        EXPECT_FALSE(again.GetLastLoadInfo().torn);
        EXPECT_EQ(EntriesOf(again), expected);
        EXPECT_FALSE(QFile::exists(badPath));
    }
}

TEST_F(ConfFileTest, MissingFileAndUnwritablePath)
{
    C_TConfFile conf;
    conf.SetPath(Path(QStringLiteral("absent.conf")));
    conf.Value(QStringLiteral("a")) = QStringLiteral("1");
    // With no file there are no bytes to keep, so Load returns false, no .bad file appears, and
    // the entries already present stay.
    EXPECT_FALSE(conf.Load());
    EXPECT_TRUE(LoggedError(TestSupport::TakeLogLines(),
                            QStringLiteral("C_TConfFile ") + Path(QStringLiteral("absent.conf")) +
                                QStringLiteral(" cannot open for reading")));
    EXPECT_EQ(conf.GetKeys(), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("absent.conf.bad"))));

    // Only the last folder level is created: two missing levels cannot be written.
    const QString deep = m_dir + QStringLiteral("/missing/level/x.conf");
    conf.SetPath(deep);
    EXPECT_FALSE(conf.Save());
    EXPECT_TRUE(LoggedError(TestSupport::TakeLogLines(), QStringLiteral("C_TConfFile ") + deep +
                                                             QStringLiteral(" cannot open for writing")));
    EXPECT_FALSE(QFileInfo::exists(m_dir + QStringLiteral("/missing")));

    const QString oneLevel = m_dir + QStringLiteral("/new/x.conf");
    conf.SetPath(oneLevel);
    EXPECT_TRUE(conf.Save());
    EXPECT_EQ(ReadFile(oneLevel).size(), 1 + 2 * 5 + 13);  // "a:=1\n"

    // a folder in the file's place
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("dir.conf"))));
    conf.SetPath(Path(QStringLiteral("dir.conf")));
    EXPECT_FALSE(conf.Save());
    EXPECT_TRUE(LoggedError(TestSupport::TakeLogLines(), QStringLiteral("C_TConfFile ") + Path(QStringLiteral("dir.conf")) +
                                                             QStringLiteral(" cannot open for writing")));
}

TEST(CryptoEnvelope, SizesAndDecryptOutput)
{
    for (int n : {0, 1, 2, 100, 4000}) {
        SCOPED_TRACE(n);
        QByteArray data(n, '\0');
        for (int i = 0; i < n; ++i) data[i] = char('a' + i % 26);
        // Crypt returns the envelope without a version byte; whoever stores it puts the byte in
        // front, as below. For n = 100 the envelope has 213 bytes.
        const QByteArray env = C_TCrypto::Crypt(data);
        ASSERT_EQ(env.size(), 2 * n + 13);
        QByteArray stored = char(2) + env;
        // Decrypt adds to the text it is given, so a caller wanting only the decrypted part must
        // pass an empty array; the closing 0 comes along as the last byte.
        QByteArray text("prefix:");
        ASSERT_TRUE(C_TCrypto::Decrypt(stored.data(), stored.size(), text));
        EXPECT_EQ(text, QByteArray("prefix:") + data + QByteArray(1, '\0'));  // appended, then the trailing byte
    }
}

TEST(CryptoEnvelope, RandomInputNeverCrashes)
{
    std::mt19937 rng(4242);
    const char versions[] = {0, 1, 2, 2, 2, 1, 3, char(255)};
    for (int round = 0; round < 1500; ++round) {
        const int length = int(rng() % 80);
        QByteArray bytes(length, '\0');
        for (char& c : bytes) c = char(rng());
        if (length > 0) bytes[0] = versions[rng() % sizeof(versions)];
        QByteArray text;
        const bool ok = C_TCrypto::Decrypt(bytes.data(), bytes.size(), text);
        if (length < 13 || (bytes[0] != 1 && bytes[0] != 2)) {
            ASSERT_FALSE(ok);
            ASSERT_TRUE(text.isEmpty());
        } else {
            // The size follows from the length even where ok is false: 13 bytes give 0, 14 give 1,
            // which is the closing 0 of an empty text, and 79 give 33.
            ASSERT_EQ(text.size(), (length - 12) / 2) << length;
        }
        if (bytes.at(0) == char(1) && length >= 13) {
            ASSERT_TRUE(ok) << "version 1 has no key check";
        }
    }
    TestSupport::TakeLogLines();
}

TEST_F(ConfFileTest, RandomAndMutatedFilesLoadSafely)
{
    std::mt19937 rng(777);
    C_TConfFile source;
    source.SetPath(Path(QStringLiteral("source.conf")));
    for (int i = 0; i < 20; ++i) source.Value(QStringLiteral("#%1#").arg(i)) = QStringLiteral("value %1").arg(i);
    ASSERT_TRUE(source.Save());
    const QByteArray valid = ReadFile(Path(QStringLiteral("source.conf")));

    for (int round = 0; round < 300; ++round) {
        QByteArray stored;
        // Odd rounds start from a valid file and overwrite up to four bytes, about a quarter of
        // them also cut short, perhaps to nothing. Even rounds are pure noise.
        if (round % 2) {
            stored = valid;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f) stored[int(rng() % uint(stored.size()))] = char(rng());
            if (rng() % 4 == 0) stored.truncate(int(rng() % uint(stored.size())));
        } else {
            stored = QByteArray(int(rng() % 200), '\0');
            for (char& c : stored) c = char(rng());
            // Left to chance, only 2 first bytes in 256 are a known version; this gives about half
            // of the noise files one, so that they get as far as the envelope.
            if (!stored.isEmpty() && rng() % 2) stored[0] = char(1 + rng() % 2);
        }
        const QString path = Path(QStringLiteral("fuzz.conf"));
        const QString badPath = path + QStringLiteral(".bad");
        QFile::remove(badPath);
        WriteFile(path, stored);

        // A direct Decrypt on a copy tells which outcome to expect, and stored stays as it was for
        // the comparison with the .bad file.
        QByteArray probe = stored, ignored;
        const bool opens = C_TCrypto::Decrypt(probe.data(), probe.size(), ignored);
        C_TConfFile conf;
        conf.SetPath(path);
        ASSERT_TRUE(conf.Load());
        if (opens) {
            const C_TConfFile::S_TLoadInfo& info = conf.GetLastLoadInfo();
            // For a file that opens, a copy is made exactly when it is torn and still gave
            // entries; one that does not open adds no key and is kept byte for byte.
            ASSERT_EQ(QFile::exists(badPath), info.torn && info.entries > 0);
            if (info.torn && info.entries > 0) {
                ASSERT_EQ(ReadFile(badPath), stored);
            }
        } else {
            ASSERT_TRUE(conf.GetKeys().isEmpty());
            ASSERT_EQ(ReadFile(badPath), stored);
        }
        for (const QString& key : conf.GetKeys()) ASSERT_FALSE(key.isEmpty());
    }
    TestSupport::TakeLogLines();
}
