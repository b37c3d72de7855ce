// Archives are read back with Python's zipfile module, never with our own code.
#include "c_tarchiver.h"
#include "c_tzip.h"
#include "c_tzipwriter.h"
#include "c_ttempfoldertest.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using TestSupport::ReadFile;
using TestSupport::WriteFile;

// One line per entry: name, compression method, encrypted flag, UTF-8 flag, content as hex;
// the first line is the result of the archive's CRC check ("ok" or the first bad entry).
const char kInspect[] = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print("ok" if bad is None else "bad " + bad)
    for i in z.infolist():
        print("%s\t%d\t%d\t%d\t%s" % (i.filename, i.compress_type, i.flag_bits & 1,
                                     (i.flag_bits >> 11) & 1, z.read(i).hex()))
)PY";

struct S_Entry {
    QString name;
    int method = -1;
    bool encrypted = false;
    bool utf8 = false;
    QByteArray content;
};

// Keeps what Inspect read back. An archive without entries and a failed inspection both leave the
// entry list empty, so a test has to look at readable before it trusts Names() or Content().
struct S_Archive {
    bool readable = false;
    QString check;
    QList<S_Entry> entries;

    QStringList Names() const
    {
        QStringList names;
        for (const S_Entry& e : entries) names << e.name;
        return names;
    }
    // Gives the first entry of that name. An absent entry answers "<missing>" and not an empty
    // array, so it can't pass for a folder or an empty file.
    QByteArray Content(const QString& name) const
    {
        for (const S_Entry& e : entries)
            if (e.name == name) return e.content;
        return "<missing>";
    }
};

// Runs the script above on the archive and parses its tab-separated lines. If Python doesn't
// start, takes over 30 seconds or exits with an error, the result keeps its defaults, with
// readable false.
S_Archive Inspect(const QString& path)
{
    S_Archive archive;
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kInspect, path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return archive;
    // Empty parts are skipped between lines only. The split by tabs below must keep them: a folder
    // entry has no content, so its line ends in a tab and its fifth field is empty.
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) return archive;
    archive.readable = true;
    archive.check = lines.first();
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split('\t');
        // A line without exactly five fields is left out of the entries, so a test that expects it
        // sees a missing name.
        if (f.size() != 5) continue;
        archive.entries.append({f[0], f[1].toInt(), f[2] == "1", f[3] == "1", QByteArray::fromHex(f[4].toLatin1())});
    }
    return archive;
}

class Zip : public C_TTempFolderTest
{
protected:
    // A file A, a subfolder S with a file B, and entries that must stay out.
    void MakeSample(const QString& folder)
    {
        // The sample covers a top-level file, two levels of nesting, dot files at two levels, a
        // file inside a dot folder, and a name outside ASCII for the encoding of entry names.
        WriteFile(folder + "/A.txt", "alpha alpha alpha alpha");
        WriteFile(folder + "/S/B.txt", "bravo");
        WriteFile(folder + "/S/T/C.txt", "charlie");
        WriteFile(folder + "/.dot", "hidden");
        WriteFile(folder + "/S/.dot2", "hidden");
        WriteFile(folder + "/.git/config", "hidden");
        WriteFile(folder + QString::fromUtf8("/été.txt"), "summer");
    }

};

// Checks that each nested entry comes after an entry for its own folder, which must exist. It
// needs the names in archive order: on a sorted list it would say nothing about how they were
// written.
void ExpectParentsFirst(const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        // A folder's own closing slash must not count as its parent's, so the search starts one
        // character earlier for it. "S/T/" finds the slash at index 1 and gives the parent "S/";
        // "S/" finds none and is top level.
        const int slash = names[i].lastIndexOf('/', names[i].endsWith('/') ? -2 : -1);
        if (slash < 0) continue;
        const int parent = names.indexOf(names[i].left(slash + 1));
        EXPECT_GE(parent, 0) << names[i].toStdString();
        EXPECT_LT(parent, i) << names[i].toStdString();
    }
}
}  // namespace

TEST_F(Zip, ListEntriesParentsBeforeContentsWithoutDotEntries)
{
    MakeSample(P("f"));
    // The entry put in beforehand shows that ListEntries appends to the list and doesn't clear it.
    // It is taken out again before the names are compared.
    QStringList list{"kept"};
    C_TZip::ListEntries(list, P("f"), "", P("elsewhere"));
    ASSERT_EQ(list.takeFirst(), "kept");
    // The order among siblings is left open, so the set of names is compared sorted, while the
    // parent rule is checked on the list as it was returned.
    QStringList sorted = list;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"A.txt", "S/", "S/B.txt", "S/T/", "S/T/C.txt", QString::fromUtf8("été.txt")}));
    ExpectParentsFirst(list);

    QStringList below;
    // Starting at a subfolder, names stay relative to the top folder, as in "S/B.txt", and the
    // starting folder "S/" isn't listed itself.
    C_TZip::ListEntries(below, P("f"), "S", P("elsewhere"));
    below.sort();
    EXPECT_EQ(below, QStringList({"S/B.txt", "S/T/", "S/T/C.txt"}));
}

TEST_F(Zip, ZipFolderWritesStandardDeflatedArchive)
{
    MakeSample(P("f"));
    ASSERT_TRUE(C_TZip::ZipFolder(P("f"), P("out.zip"), ""));

    const S_Archive zip = Inspect(P("out.zip"));
    ASSERT_TRUE(zip.readable);
    EXPECT_EQ(zip.check, "ok");
    QStringList sorted = zip.Names();
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"A.txt", "S/", "S/B.txt", "S/T/", "S/T/C.txt", QString::fromUtf8("été.txt")}));
    ExpectParentsFirst(zip.Names());
    EXPECT_EQ(zip.Content("A.txt"), "alpha alpha alpha alpha");
    EXPECT_EQ(zip.Content("S/T/C.txt"), "charlie");
    EXPECT_EQ(zip.Content(QString::fromUtf8("été.txt")), "summer");
    for (const S_Entry& e : zip.entries) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_FALSE(e.encrypted);
        EXPECT_TRUE(e.utf8);
        // The method is checked for files only; folder entries have no content and may be stored
        // in another way.
        if (!e.name.endsWith('/')) {  // DEFLATE
            EXPECT_EQ(e.method, 8);
        }
    }
    EXPECT_TRUE(TestSupport::TakeLogLines().filter("<ERROR>").isEmpty());
}

TEST_F(Zip, ArchiveIntoParentKeepsSubfoldersAndMissingFolderIsEmpty)
{
    MakeSample(P("f"));
    ASSERT_TRUE(C_TArchiver::Archive(P("f"), P("f.zip")));
    const S_Archive zip = Inspect(P("f.zip"));
    ASSERT_TRUE(zip.readable);
    EXPECT_TRUE(zip.Names().contains("S/"));
    EXPECT_TRUE(zip.Names().contains("S/T/C.txt"));
    EXPECT_FALSE(QFileInfo::exists(P("tarchive.tmp")));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             " <LOG1> C_TArchiver::Archive() > Archive " + P("f") + " to " +
                                                 P("f.zip") + "\r\n"));

    // A missing source folder is no error: the call succeeds and leaves a valid archive with no
    // entries.
    ASSERT_TRUE(C_TArchiver::Archive(P("missing"), P("empty.zip")));
    const S_Archive empty = Inspect(P("empty.zip"));
    ASSERT_TRUE(empty.readable);
    EXPECT_TRUE(empty.entries.isEmpty());
}

// The destination lies inside the folder being archived, so a plain walk would pick up earlier
// results and the temporary file being written. The whole destination subfolder has to stay out,
// with its unrelated files left on disk.
TEST_F(Zip, ArchiveIntoOwnSubfolderLeavesThatSubfolderOut)
{
    MakeSample(P("f"));
    WriteFile(P("f/Out/earlier.txt"), "earlier");
    WriteFile(P("f/Out/tarchive.tmp"), "stale temporary");

    ASSERT_TRUE(C_TArchiver::Archive(P("f"), P("f/Out/f.zip")));
    const S_Archive zip = Inspect(P("f/Out/f.zip"));
    ASSERT_TRUE(zip.readable);
    EXPECT_EQ(zip.check, "ok");
    for (const QString& name : zip.Names()) EXPECT_FALSE(name.startsWith("Out")) << name.toStdString();
    EXPECT_TRUE(zip.Names().contains("S/B.txt"));
    EXPECT_FALSE(QFileInfo::exists(P("f/Out/tarchive.tmp")));
    // Seven bytes is the length of "earlier": the neighbouring file was neither removed nor
    // rewritten.
    EXPECT_EQ(QFileInfo(P("f/Out/earlier.txt")).size(), 7);
}

TEST_F(Zip, ArchiveIntoTheFolderItselfSkipsTheArchive)
{
    WriteFile(P("f/A.txt"), "alpha");
    ASSERT_TRUE(C_TArchiver::Archive(P("f"), P("f/self.zip")));
    const S_Archive zip = Inspect(P("f/self.zip"));
    ASSERT_TRUE(zip.readable);
    EXPECT_EQ(zip.Names(), QStringList({"A.txt"}));
    EXPECT_FALSE(QFileInfo::exists(P("f/tarchive.tmp")));
}

TEST_F(Zip, ArchiveReplacesExistingFileWithWarning)
{
    MakeSample(P("f"));
    WriteFile(P("f.zip"), "not an archive");

    ASSERT_TRUE(C_TArchiver::Archive(P("f"), P("f.zip")));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             " <WARNING> C_TArchiver::Archive() > Warning : " + P("f.zip") +
                                                 " already exists : delete !\r\n"));
    const S_Archive zip = Inspect(P("f.zip"));
    ASSERT_TRUE(zip.readable);
    EXPECT_EQ(zip.Content("S/B.txt"), "bravo");
}

TEST_F(Zip, RefusedEntryLeavesNoArchive)
{
    // Unreadable even for root: reading this process's memory at offset 0 fails.
    QFile mem("/proc/self/mem");
    char byte;
    // The case needs a source that opens but fails when read. Where the open fails or the read
    // gives a result, the premise is gone and the case is skipped.
    if (!mem.open(QIODevice::ReadOnly) || mem.read(&byte, 1) >= 0) GTEST_SKIP() << "/proc/self/mem is readable";
    mem.close();

    WriteFile(P("f/A.txt"), "alpha");
    // The link puts the unreadable source among ordinary files, so the failure comes from adding
    // one entry, not from opening the archive.
    ASSERT_TRUE(QFile::link("/proc/self/mem", P("f/mem.bin")));
    WriteFile(P("out/keep.txt"), "keep");

    EXPECT_FALSE(C_TArchiver::Archive(P("f"), P("out/f.zip")));
    // One refused entry fails the whole call: neither the final name nor the temporary file may
    // remain, while other files in the destination stay.
    EXPECT_FALSE(QFileInfo::exists(P("out/f.zip")));
    EXPECT_FALSE(QFileInfo::exists(P("out/tarchive.tmp")));
    EXPECT_TRUE(QFileInfo::exists(P("out/keep.txt")));
    const QStringList lines = TestSupport::TakeLogLines();
    EXPECT_TRUE(TestSupport::AnyLineContains(
        lines, " <ERROR> C_TZip::ZipFolder() cannot add mem.bin  (" + P("f") + "/mem.bin)\r\n"));
    EXPECT_TRUE(TestSupport::AnyLineContains(lines, " <ERROR> C_TArchiver::Archive() > faile to zip " + P("f") +
                                                        " in " + P("out") + "/tarchive.tmp\r\n"));
}

TEST_F(Zip, ArchiveThatCannotBeCreatedFails)
{
    WriteFile(P("f/A.txt"), "alpha");
    EXPECT_FALSE(C_TArchiver::Archive(P("f"), P("no/such/folder/f.zip")));
    // The archiver doesn't create missing destination folders, not even the first one of the path.
    EXPECT_FALSE(QFileInfo::exists(P("no")));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             " <ERROR> C_TArchiver::Archive() > faile to zip " + P("f") + " in " +
                                                 P("no/such/folder") + "/tarchive.tmp\r\n"));
}

TEST_F(Zip, FailedRenameLeavesNoTemporaryFile)
{
    WriteFile(P("f/A.txt"), "alpha");
    // A folder with content already has the target name, so zipping succeeds and the step that
    // puts the archive in place fails. The temporary file lies beside the target, in the test's
    // root, and must be gone afterwards.
    WriteFile(P("taken/inside.txt"), "a folder holds the archive's name");
    EXPECT_FALSE(C_TArchiver::Archive(P("f"), P("taken")));
    EXPECT_TRUE(QFileInfo(P("taken/inside.txt")).isFile());
    EXPECT_FALSE(QFileInfo::exists(P("tarchive.tmp")));
}

TEST_F(Zip, WriterKit)
{
    WriteFile(P("src.txt"), QByteArray(100000, 'q'));
    std::unique_ptr<C_TZipWriter> zip = C_TZipWriter::Create(P("kit.zip").toUtf8());
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->AddFolder("dir"), C_TZipWriter::kOk);
    EXPECT_EQ(zip->AddFolder("dir/sub"), C_TZipWriter::kOk);
    EXPECT_EQ(zip->AddFile("dir/sub/big.txt", P("src.txt").toUtf8()), C_TZipWriter::kOk);
    // Both a missing file and a folder given as a file are refused as unreadable sources. The
    // writer stays usable, since Close() still returns kOk.
    EXPECT_EQ(zip->AddFile("gone.txt", P("missing.txt").toUtf8()), C_TZipWriter::kSourceUnreadable);
    EXPECT_EQ(zip->AddFile("folder.txt", m_root.toUtf8()), C_TZipWriter::kSourceUnreadable);
    EXPECT_EQ(zip->Close(), C_TZipWriter::kOk);
    // Close() ends the writer's use: adding an entry or closing a second time answers kNotOpen.
    EXPECT_EQ(zip->AddFolder("late"), C_TZipWriter::kNotOpen);
    EXPECT_EQ(zip->Close(), C_TZipWriter::kNotOpen);

    // A refused source leaves the archive whole.
    const S_Archive archive = Inspect(P("kit.zip"));
    ASSERT_TRUE(archive.readable);
    EXPECT_EQ(archive.check, "ok");
    EXPECT_EQ(archive.Names(), QStringList({"dir/", "dir/sub/", "dir/sub/big.txt"}));
    EXPECT_EQ(archive.Content("dir/sub/big.txt"), QByteArray(100000, 'q'));
    // 100000 equal bytes have to shrink below 10000, which shows that the content is compressed
    // and not just stored.
    EXPECT_LT(QFileInfo(P("kit.zip")).size(), 10000);

    EXPECT_FALSE(C_TZipWriter::Create(P("no/such/kit.zip").toUtf8()));
    EXPECT_FALSE(C_TZipWriter::Create(QByteArray()));
}

TEST_F(Zip, ArchiveThatCannotBeWrittenOutFails)
{
    if (!QFileInfo("/dev/full").exists()) GTEST_SKIP() << "no /dev/full";
    // Every write to /dev/full fails: the central directory written at close cannot be.
    std::unique_ptr<C_TZipWriter> zip = C_TZipWriter::Create("/dev/full");
    // Opening the device succeeds, so the error can only show up when data is written out, and
    // Close() has to report it.
    ASSERT_TRUE(zip);
    EXPECT_NE(zip->Close(), C_TZipWriter::kOk);

    // The missing source gives no entries, so the failure can only come from writing the archive
    // itself.
    EXPECT_FALSE(C_TZip::ZipFolder(P("missing"), "/dev/full", P("x")));
}
