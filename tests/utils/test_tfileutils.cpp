/*
 * Runs the file helpers on strings and on small real folder trees and pins down their results,
 * down to pauses and log text. The disk tests build a tree with WriteFile under paths from P(),
 * call one helper, then compare what FileTree and ReadFile find afterwards. The tests of folder
 * creation and copying hold a C_TScopedTestClock, through which retry pauses are counted. Steps
 * within a test often build on each other: a later call may rely on files that an earlier one left
 * or refused to touch, so reordering them changes the meaning.
 */
#include "c_ttestclock.h"
#include "c_ttempfoldertest.h"
#include "testsupport.h"
#include "tfileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// Relative paths of every entry below root ("dir/" for folders), sorted.
QStringList FileTree(const QString& root)
{
    QStringList out;
    // Hidden and System are both needed: without System, QDir leaves out FIFOs and dangling links,
    // and a wrongly copied pipe would go unnoticed.
    const QFileInfoList infos = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                         QDir::System, QDir::Name);
    for (const QFileInfo& info : infos) {
        // isDir() follows links, so the second test keeps the walk from leaving root or looping; a
        // link to a folder is listed as a plain name without "/".
        if (info.isDir() && !info.isSymLink()) {
            out << info.fileName() + "/";
            // The inner call returns paths relative to the subfolder, so its name is put in front:
            // "deeper/c.txt" found in sub becomes "sub/deeper/c.txt".
            for (const QString& sub : FileTree(info.filePath())) out << info.fileName() + "/" + sub;
        } else {
            out << info.fileName();
        }
    }
    // Walking order is not text order: the walk gives "sub/" and its contents before "sub-a", but
    // "-" sorts before "/". The final sort compares by character code, which is why "W.JPG"
    // precedes "sub/" in the expected lists.
    out.sort();
    return out;
}

// Adds nothing to the temporary-folder fixture but a suite name. GoogleTest rejects TEST and
// TEST_F under one suite name, so the tests without a folder use other names.
class FileUtils : public C_TTempFolderTest
{
};
}  // namespace

TEST(FileUtilsText, PathTextTable)
{
    struct Row {
        const char* input;
        const char* directory;
        const char* name;
        const char* baseName;
        const char* extension;
    };
    // A directory keeps its closing separator, and a separator at the end of the input is dropped
    // before the split: "C:/a/b/" gives "C:/a/" and "b". When "/" occurs, directory and name split
    // there, while the base name also cuts at a later backslash, so "a/b\c" has the base name "c".
    // Extensions come back in lower case.
    const Row rows[] = {
        {"C:/a/b/", "C:/a/", "b", "", ""},
        {"C:/a/b.txt", "C:/a/", "b.txt", "b", ".txt"},
        {"b.txt", "", "b.txt", "b", ".txt"},
        {"a/b\\c", "a/", "b\\c", "c", ""},
        {"C:\\x\\archive.tar.gz", "C:\\x\\", "archive.tar.gz", "archive.tar", ".gz"},
        {"a.b/c", "a.b/", "c", "c", ".b/c"},
        {"A/PHOTO.JPG", "A/", "PHOTO.JPG", "PHOTO", ".jpg"},
        {"file.backup", "", "file.backup", "file", ""},
        {".profile", "", ".profile", "", ""},
    };
    for (const Row& row : rows) {
        const QString input = QString::fromUtf8(row.input);
        SCOPED_TRACE(row.input);
        EXPECT_EQ(GetFileDirectory(input), QString::fromUtf8(row.directory));
        EXPECT_EQ(GetFileName(input), QString::fromUtf8(row.name));
        EXPECT_EQ(GetFileBaseName(input), QString::fromUtf8(row.baseName));
        EXPECT_EQ(GetFileExtension(input), QString::fromUtf8(row.extension));
    }
}

TEST(FileUtilsText, SanitizeFileName)
{
    // Each forbidden character becomes one "_" and runs are not merged, so the row of 13 gives 13
    // underscores. Dots pass unchanged. In the last row the cut at 256 leaves 255 letters and one
    // blank, which the trimming then removes.
    const struct {
        QString input;
        QString expected;
    } rows[] = {
        {"a:b ", "a_b"},
        {"  report  ", "report"},
        {"a/b\\c", "a_b_c"},
        {"../etc/passwd", ".._etc_passwd"},
        {"..", ".."},
        {"\"\\/|*?><:\n\r\t\b", "_____________"},
        {"\tname\t", "_name_"},  // tabs become "_" before the trimming
        {QString(300, 'x'), QString(256, 'x')},
        // Cut first, then trimmed: the leading blanks use up two of the 256 characters.
        {"  " + QString(300, 'y'), QString(254, 'y')},
        {QString(255, 'z') + "   tail", QString(255, 'z')},
    };
    for (const auto& row : rows) {
        // The trace is cut to 40 characters so that the 300-character rows stay readable in a
        // failure message.
        SCOPED_TRACE(row.input.left(40).toStdString());
        EXPECT_EQ(SanitizeFileName(row.input), row.expected);
    }
}

TEST_F(FileUtils, ExistenceChecksAndPathForms)
{
    WriteFile(P("f.txt"), "x");
    QDir().mkpath(P("d"));
    // QFile::link takes the target first and the link's name second. ASSERT is used because the
    // link checks below mean nothing if a link was not made.
    ASSERT_TRUE(QFile::link(P("d"), P("dlink")));
    ASSERT_TRUE(QFile::link(P("nowhere"), P("dangling")));

    EXPECT_TRUE(DirectoryExists(P("d")));
    EXPECT_TRUE(DirectoryExists(P("dlink")));
    EXPECT_FALSE(DirectoryExists(P("f.txt")));
    EXPECT_FALSE(DirectoryExists(P("missing")));
    // The counterpart of DirectoryExists: this one looks at the entry itself, so a link to a
    // folder is accepted there and refused here.
    EXPECT_TRUE(IsRealDirectory(P("d")));
    EXPECT_FALSE(IsRealDirectory(P("dlink")));
    EXPECT_FALSE(IsRealDirectory(P("f.txt")));
    EXPECT_TRUE(FileOrFolderExists(P("f.txt")));
    EXPECT_TRUE(FileOrFolderExists(P("d")));
    EXPECT_FALSE(FileOrFolderExists(P("missing")));
    // Existence is asked of the link's target, so a link to nothing counts as missing although its
    // own entry is on disk.
    EXPECT_FALSE(FileOrFolderExists(P("dangling")));
    EXPECT_FALSE(FileOrFolderExists(QString()));

    // No short names here: the text comes back unchanged, separators included, and silently.
    EXPECT_EQ(ShortPath(P("missing/x")), P("missing/x"));
    EXPECT_EQ(ShortPath("a\\b/c"), "a\\b/c");
    EXPECT_EQ(LongPath(P("f.txt")), P("f.txt"));
    EXPECT_EQ(LongPath(P("d")), P("d"));
    // Unlike ShortPath, which hands back any of these texts, LongPath gives an empty string when
    // the path does not exist.
    EXPECT_EQ(LongPath(P("missing")), QString());
    EXPECT_TRUE(TestSupport::TakeLogLines().isEmpty());
}

TEST_F(FileUtils, CreatePathPausesOnlyWhenCreationFails)
{
    C_TScopedTestClock clock;
    QDir().mkpath(P("exists"));
    EXPECT_TRUE(CreatePath(P("exists")));
    EXPECT_TRUE(CreatePath(P("new/with/parents")));
    EXPECT_TRUE(QFileInfo(P("new/with/parents")).isDir());
    // Neither an existing folder nor one created with its parents may cost a pause; only the
    // failing call below moves this count.
    EXPECT_EQ(clock->SleepCount(), 0);

    // A file in the way: three pauses of 50, 150 and 300 ms, then failure.
    WriteFile(P("blocker"), "x");
    // Only the difference is compared, so the clock's starting value does not matter: 50 + 150 +
    // 300 = 500.
    const qint64 before = clock->MonotonicMs();
    EXPECT_FALSE(CreatePath(P("blocker/sub")));
    EXPECT_EQ(clock->SleepCount(), 3);
    EXPECT_EQ(clock->MonotonicMs() - before, 500);
}

TEST_F(FileUtils, CopyDirectoryRefusesItselfAndItsOwnSubfolder)
{
    C_TScopedTestClock clock;
    WriteFile(P("x/a.txt"), "a");
    const QStringList before = FileTree(P("x"));

    // The three flags are move, overwrite and recurse, in that order. Copying a folder onto itself
    // counts as success and must leave its files alone, even with overwrite on.
    EXPECT_TRUE(CopyDirectory(P("x/"), P("x/"), false, true, true));
    EXPECT_EQ(FileTree(P("x")), before);

    // A recursive copy into its own subfolder would keep meeting its own output. The refusal has
    // to come before the target is created, hence the check that x/y does not exist.
    EXPECT_FALSE(CopyDirectory(P("x"), P("x/y/"), false, false, true));
    EXPECT_FALSE(QFileInfo::exists(P("x/y")));
    EXPECT_EQ(FileTree(P("x")), before);

    // A sibling whose name starts with the source's is not inside it.
    EXPECT_TRUE(CopyDirectory(P("x"), P("x2/"), false, false, true));
    EXPECT_EQ(ReadFile(P("x2/a.txt")), "a");

    // Without recursion only the files are copied, so a subfolder target is harmless.
    EXPECT_TRUE(CopyDirectory(P("x"), P("x/flat/"), false, false, false));
    EXPECT_EQ(ReadFile(P("x/flat/a.txt")), "a");
}

TEST_F(FileUtils, CopyDirectoryCopiesTreeWithHiddenEntries)
{
    C_TScopedTestClock clock;
    WriteFile(P("src/a.txt"), "a");
    WriteFile(P("src/.hidden"), "h");
    WriteFile(P("src/sub/b.txt"), "b");
    WriteFile(P("src/sub/deeper/c.txt"), "c");

    EXPECT_TRUE(CopyDirectory(P("src"), P("dst/"), false, false, true));
    // Comparing with the source's tree covers the hidden file and both folder levels at once,
    // since FileTree lists folders as entries too.
    EXPECT_EQ(FileTree(P("dst")), FileTree(P("src")));
    EXPECT_EQ(ReadFile(P("dst/sub/deeper/c.txt")), "c");

    // With recursion off, sub is not even created as an empty folder.
    EXPECT_TRUE(CopyDirectory(P("src"), P("flat/"), false, false, false));
    EXPECT_EQ(FileTree(P("flat")), QStringList({".hidden", "a.txt"}));
    EXPECT_EQ(clock->SleepCount(), 0);
}

TEST_F(FileUtils, CopyDirectoryMoveKeepsTopSourceFolder)
{
    C_TScopedTestClock clock;
    WriteFile(P("src/a.txt"), "a");
    WriteFile(P("src/sub/b.txt"), "b");

    EXPECT_TRUE(CopyDirectory(P("src"), P("dst/"), true, false, true));
    EXPECT_TRUE(QFileInfo(P("src")).isDir());
    // FileTree would list an empty "sub/", so this also proves that the moved subfolder was
    // removed and only src itself stayed.
    EXPECT_TRUE(FileTree(P("src")).isEmpty());
    EXPECT_EQ(FileTree(P("dst")), QStringList({"a.txt", "sub/", "sub/b.txt"}));
    EXPECT_EQ(ReadFile(P("dst/sub/b.txt")), "b");
}

TEST_F(FileUtils, CopyDirectoryOverwriteAndItsRefusal)
{
    C_TScopedTestClock clock;
    WriteFile(P("src/a.txt"), "new");
    WriteFile(P("src/sub/b.txt"), "new b");
    WriteFile(P("dst/a.txt"), "old");
    WriteFile(P("dst/sub/b.txt"), "old b");

    // Without overwrite an existing file stays; after one retry pause the copy is reported.
    EXPECT_FALSE(CopyDirectory(P("src"), P("dst/"), true, false, true));
    EXPECT_EQ(ReadFile(P("dst/a.txt")), "old");
    EXPECT_EQ(ReadFile(P("dst/sub/b.txt")), "old b");
    // A move whose copy failed keeps its source.
    EXPECT_EQ(ReadFile(P("src/a.txt")), "new");
    EXPECT_EQ(ReadFile(P("src/sub/b.txt")), "new b");
    // One pause for each refused file: a.txt and sub/b.txt make two.
    EXPECT_EQ(clock->SleepCount(), 2);
    // Each folder level reports with its own source and target, so the nested failure names
    // src/sub and dst/sub/ and gives only the bare file name.
    const QStringList lines = TestSupport::TakeLogLines();
    EXPECT_TRUE(TestSupport::AnyLineContains(
        lines, " <ERROR> CopyDirectory() " + P("src") + " > " + P("dst/") + " : fail to copy a.txt\r\n"));
    EXPECT_TRUE(TestSupport::AnyLineContains(
        lines, " <ERROR> CopyDirectory() " + P("src/sub") + " > " + P("dst/sub/") + " : fail to copy b.txt\r\n"));

    // Works on the same files because the failed move left them in src. The pause count stays at
    // 2: overwriting succeeds at the first try.
    EXPECT_TRUE(CopyDirectory(P("src"), P("dst/"), false, true, true));
    EXPECT_EQ(ReadFile(P("dst/a.txt")), "new");
    EXPECT_EQ(ReadFile(P("dst/sub/b.txt")), "new b");
    EXPECT_EQ(clock->SleepCount(), 2);
}

TEST_F(FileUtils, CopyDirectoryReportsFolderInTheWay)
{
    C_TScopedTestClock clock;
    WriteFile(P("src/sub/b.txt"), "b");
    WriteFile(P("src/c.txt"), "c");
    WriteFile(P("dst/sub"), "a file where the folder goes");

    // One blocked subfolder makes the whole result false, yet its sibling c.txt is still handled.
    EXPECT_FALSE(CopyDirectory(P("src"), P("dst/"), true, false, true));
    // The blocked folder is skipped, not moved away; the rest goes on.
    EXPECT_EQ(ReadFile(P("src/sub/b.txt")), "b");
    EXPECT_EQ(ReadFile(P("dst/c.txt")), "c");
}

TEST_F(FileUtils, CopyFilteredDirectoryKeepsMatchingEndings)
{
    C_TScopedTestClock clock;
    WriteFile(P("src/x.png"), "x");
    WriteFile(P("src/y.txt"), "y");
    WriteFile(P("src/W.JPG"), "w");
    WriteFile(P("src/sub/z.png"), "z");
    WriteFile(P("src/sub/deep/q.txt"), "q");
    // Owner-execute and other-read are set as markers: the check on dst/x.png shows that the copy
    // does not take over the source's permissions.
    QFile::setPermissions(P("src/x.png"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther);

    // Endings are separated by commas and compared without regard to case, so W.JPG passes ".jpg";
    // y.txt and sub/deep/q.txt are left out.
    EXPECT_TRUE(CopyFilteredDirectory(P("src"), P("dst"), ".png,.jpg"));
    // Folders are made even when nothing in them matches.
    EXPECT_EQ(FileTree(P("dst")), QStringList({"W.JPG", "sub/", "sub/deep/", "sub/z.png", "x.png"}));
    // This is mode 0660. Qt reports the User bits beside the Owner bits because the running user
    // owns the file.
    EXPECT_EQ(QFile::permissions(P("dst/x.png")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                  QFileDevice::ReadGroup | QFileDevice::WriteGroup);

    EXPECT_TRUE(CopyFilteredDirectory(P("src"), P("all"), ""));
    EXPECT_EQ(FileTree(P("all")), FileTree(P("src")));

    // A single file: skipped counts as success, an existing target fails, a failure
    // below the top level is not reported.
    EXPECT_TRUE(CopyFilteredDirectory(P("src/y.txt"), P("one.txt"), ".png"));
    EXPECT_FALSE(QFileInfo::exists(P("one.txt")));
    // The first copy already made dst/x.png. The clash fails here, where the file is the argument
    // itself, but not in the next call, which meets the same file inside a folder.
    EXPECT_FALSE(CopyFilteredDirectory(P("src/x.png"), P("dst/x.png"), ""));
    EXPECT_TRUE(CopyFilteredDirectory(P("src"), P("dst"), ""));
    EXPECT_FALSE(CopyFilteredDirectory(P("missing.png"), P("m.png"), ""));

    // A plain file as the parent makes it impossible to create the target folder, and that failure
    // at the top level is reported.
    WriteFile(P("blocker"), "x");
    EXPECT_FALSE(CopyFilteredDirectory(P("src"), P("blocker/dst"), ""));
}

TEST_F(FileUtils, DeleteDirectoryKeepRootOrNot)
{
    WriteFile(P("d/a.txt"), "a");
    WriteFile(P("d/.hidden"), "h");
    WriteFile(P("d/sub/b.txt"), "b");
    // A read-only file must not stop the deletion.
    QFile::setPermissions(P("d/a.txt"), QFileDevice::ReadOwner);

    EXPECT_TRUE(DeleteDirectory(P("d/"), true));
    EXPECT_TRUE(QFileInfo(P("d")).isDir());
    EXPECT_TRUE(FileTree(P("d")).isEmpty());

    WriteFile(P("d/sub/b.txt"), "b");
    // The second flag is now false, so d itself must go, even when the path ends in a doubled
    // slash and a dot.
    EXPECT_TRUE(DeleteDirectory(P("d//./"), false));
    EXPECT_FALSE(QFileInfo::exists(P("d")));

    // A folder that is already gone counts as deleted.
    EXPECT_TRUE(DeleteDirectory(P("missing"), false));
    EXPECT_TRUE(DeleteDirectory(QString(), false));
}

TEST_F(FileUtils, DeleteDirectoryNeverFollowsLinks)
{
    WriteFile(P("outside/keep.txt"), "keep");
    WriteFile(P("outside-file.txt"), "keep too");
    WriteFile(P("d/a.txt"), "a");
    QDir().mkpath(P("d/sub"));
    // Three kinds of link are planted: to a folder, to a file one level down, and to nothing.
    // Following the first would empty the outside folder.
    ASSERT_TRUE(QFile::link(P("outside"), P("d/dirlink")));
    ASSERT_TRUE(QFile::link(P("outside-file.txt"), P("d/sub/filelink")));
    ASSERT_TRUE(QFile::link(P("nowhere"), P("d/dangling")));

    EXPECT_TRUE(DeleteDirectory(P("d"), false));
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well to
    // prove that no entry is left.
    EXPECT_FALSE(QFileInfo(P("d")).exists() || QFileInfo(P("d")).isSymLink());
    EXPECT_EQ(ReadFile(P("outside/keep.txt")), "keep");
    EXPECT_EQ(ReadFile(P("outside-file.txt")), "keep too");

    // A link given as the folder itself goes; what it points to stays.
    ASSERT_TRUE(QFile::link(P("outside"), P("toplink")));
    EXPECT_TRUE(DeleteDirectory(P("toplink"), false));
    EXPECT_FALSE(QFileInfo(P("toplink")).isSymLink());
    EXPECT_EQ(ReadFile(P("outside/keep.txt")), "keep");
}

TEST_F(FileUtils, SpecialFilesNeitherBlockNorStay)
{
    C_TScopedTestClock clock;
    WriteFile(P("src/a.txt"), "a");
    // Mode 0600 lets the test's own user open the pipe, so a copy that tried would hang instead of
    // failing on permissions.
    ASSERT_EQ(::mkfifo(P("src/pipe").toUtf8().constData(), 0600), 0);

    // Opening a FIFO for reading would wait for a writer forever.
    EXPECT_TRUE(CopyDirectory(P("src"), P("dst/"), false, false, true));
    // The pipe is passed over without turning the result false; given directly as the source, as
    // further down, it is a failure.
    EXPECT_EQ(FileTree(P("dst")), QStringList({"a.txt"}));
    EXPECT_TRUE(CopyFilteredDirectory(P("src"), P("filtered"), ""));
    EXPECT_EQ(FileTree(P("filtered")), QStringList({"a.txt"}));
    EXPECT_FALSE(CopyFilteredDirectory(P("src/pipe"), P("pipe-copy"), ""));

    // A folder can only be removed once it is empty, so success here means that the pipe was
    // deleted too.
    EXPECT_TRUE(DeleteDirectory(P("src"), false));
    EXPECT_FALSE(QFileInfo::exists(P("src")));
}

TEST(FileUtilsLocations, StandardFolders)
{
    const QString home = TestSupport::HomeDir();
    EXPECT_EQ(GetAppDataLocation(), home + "/.local/share/Qellan/Qellan/");
    EXPECT_EQ(GetDocumentsLocation(), home + "/Documents/");
    EXPECT_EQ(GetPicturesLocation(), home + "/Pictures/");
    EXPECT_EQ(GetCommonAppDataFolder(), TestSupport::CommonAppDataDir());
    // Has to run before the variable is changed below, because the location keeps the value of its
    // first reading.
    EXPECT_EQ(GetCommonDataLocation(), TestSupport::CommonAppDataDir() + "/");

    // The folder is read each time, the location only once.
    const QByteArray saved = qgetenv("QELLAN_COMMON_APPDATA");
    // Backslashes become "/" and all closing separators are dropped, so "\machine//" comes back as
    // "/machine".
    qputenv("QELLAN_COMMON_APPDATA", (home + "\\machine//").toUtf8());
    EXPECT_EQ(GetCommonAppDataFolder(), home + "/machine");
    qunsetenv("QELLAN_COMMON_APPDATA");
    EXPECT_EQ(GetCommonAppDataFolder(), "/var/lib");
    // The variable is unset at this point, yet the location still shows the earlier folder.
    EXPECT_EQ(GetCommonDataLocation(), TestSupport::CommonAppDataDir() + "/");
    // Puts the variable back for tests that run later in the same process; the checks above are
    // EXPECTs, so a failing one does not skip this.
    qputenv("QELLAN_COMMON_APPDATA", saved);
}
