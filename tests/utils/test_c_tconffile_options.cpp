// The configuration file's owner options: what a load found, keeping damaged files, and
// the mode a save gives.
#include "c_tconffile.h"
#include "c_tcrypto.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// The path ends in a slash, so callers append the bare file name; the folder is emptied first, so
// the name must differ between tests.
QString Folder(const char* name)
{
    const QString dir = TestSupport::HomeDir() + QStringLiteral("/conffile-options-") + QString::fromLatin1(name) + QLatin1Char('/');
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An int, so that -1 can stand for no file, the same value the mode cases use in their before
// field.
int Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// Crypt leaves out the version byte, so 2 is put in front to make the bytes a complete stored
// file.
QByteArray Stored(const QByteArray& text)
{
    return QByteArray(1, '\x02') + C_TCrypto::Crypt(text);
}
}  // namespace

TEST(ConfFileOptions, LoadInfoTellsWhatTheFileGave)
{
    const QString dir = Folder("info");
    struct Case { const char* name; bool exists; QByteArray bytes; bool read; bool opened; int textBytes; int entries; };
    // read says the file's bytes were obtained, opened that they were accepted as an envelope.
    // textBytes leaves out the closing 0 and counts lines that give no entry: a:=1 with its line
    // feed is 5 and nothing with its own is 8, so 13 with one entry.
    const Case cases[] = {
        {"two entries", true, Stored("a:=1\nb:=2\n"), true, true, 10, 2},
        {"a line without separator", true, Stored("a:=1\nnothing\n"), true, true, 13, 1},
        {"text without any entry", true, Stored("no entry here"), true, true, 13, 0},
        {"an empty configuration", true, Stored(""), true, true, 0, 0},
        {"too small", true, QByteArray(10, '\x02'), true, false, 0, 0},
        {"another version", true, QByteArray(30, '\x05'), true, false, 0, 0},
        {"missing", false, QByteArray(), false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("x.conf");
        QFile::remove(path);
        if (c.exists) Write(path, c.bytes);
        C_TConfFile conf;
        conf.SetPath(path);
        // This entry is there before the load: it must survive every case and must not be counted
        // in entries.
        conf.Value(QStringLiteral("present")) = QStringLiteral("kept");
        conf.Load();
        const C_TConfFile::S_TLoadInfo& info = conf.GetLastLoadInfo();
        EXPECT_EQ(info.read, c.read);
        EXPECT_EQ(info.opened, c.opened);
        EXPECT_EQ(info.textBytes, c.textBytes);
        EXPECT_EQ(info.entries, c.entries);
        EXPECT_EQ(conf.Value(QStringLiteral("present")), QStringLiteral("kept"));
    }
    TestSupport::TakeLogLines();
}

TEST(ConfFileOptions, KeepDamagedCanBeLeftToTheOwner)
{
    const QString dir = Folder("keep");
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const QString path = dir + QStringLiteral("x.conf");
        QFile::remove(path + QStringLiteral(".bad"));
        // Ten bytes are too few for an envelope, so the file cannot open whatever they hold; only
        // the keeping varies.
        Write(path, QByteArray(10, '\x02'));
        C_TConfFile conf;
        conf.SetPath(path);
        conf.SetKeepDamaged(keep);
        EXPECT_TRUE(conf.Load());
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".bad")), keep);
        const QStringList lines = TestSupport::TakeLogLines();
        EXPECT_EQ(TestSupport::AnyLineContains(lines, QStringLiteral(" kept as ")), keep);
    }
}

TEST(ConfFileOptions, SaveModeOwnerOnlyOrKept)
{
    const QString dir = Folder("mode");
    // With 022 a new file asked for as 0666 comes out as 0644, the value expected of a save that
    // does not restrict the mode.
    const mode_t oldMask = ::umask(022);
    struct Case { const char* name; bool ownerOnly; int before; int after; };
    const Case cases[] = {
        {"owner-only, new", true, -1, 0600},
        {"owner-only, existing 0664", true, 0664, 0600},
        {"kept, new", false, -1, 0644},  // what the umask leaves
        {"kept, existing 0664", false, 0664, 0664},
        {"kept, existing 0600", false, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("m.conf");
        QFile::remove(path);
        if (c.before >= 0) {
            Write(path, "old");
            // Write creates the file under the umask, as 0644; chmod is not subject to it and can
            // set the group write bit of 0664.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.before)), 0);
        }
        C_TConfFile conf;
        conf.SetPath(path);
        conf.SetOwnerOnly(c.ownerOnly);
        conf.Value(QStringLiteral("k")) = QStringLiteral("v");
        ASSERT_TRUE(conf.Save());
        EXPECT_EQ(Mode(path), c.after);
        C_TConfFile back;
        back.SetPath(path);
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.Value(QStringLiteral("k")), QStringLiteral("v"));
    }
    ::umask(oldMask);
}
