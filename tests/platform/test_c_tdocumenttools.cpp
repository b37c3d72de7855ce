// The document tools layer: where it finds mutool and soffice, and the argument lists it gives.
#include "c_tdocumenttools.h"

#include "c_tpathmanager.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
// Callers append a file name straight to the result, so it must end with a slash. The fallback
// adds one because applicationDirPath() returns the folder without it.
QString AppFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetAppFolder() : QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// Replaces any earlier content and sets the permissions outright, so a second call for the same
// path can turn a plain file into an executable one. A failed ASSERT_TRUE leaves only this helper;
// the calling test runs on.
void WriteProgram(const QString& path, bool executable)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) permissions |= QFileDevice::ExeOwner;
    file.setPermissions(permissions);
}

// The application folder's program wins when it is executable; else the search path's; else none.
TEST(DocumentTools, ProgramsFromTheApplicationFolderThenTheSearchPath)
{
    QTemporaryDir bin(TestSupport::HomeDir() + QStringLiteral("/bin-XXXXXX"));
    const QByteArray oldPath = qgetenv("PATH");
    // The new folder goes in front, so programs on the old path can still be found. The variable
    // belongs to the whole process and is put back at the end.
    qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
    // The process id makes a name that no installed program is likely to have, which the first
    // lookup needs in order to find nothing.
    const QString name = QStringLiteral("qellan-doc-tool-%1").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(C_TDocumentTools::FindProgram(name).isEmpty());
    WriteProgram(bin.path() + QLatin1Char('/') + name, true);
    EXPECT_EQ(C_TDocumentTools::FindProgram(name), bin.path() + QLatin1Char('/') + name);
    const QString beside = AppFolder() + name;
    WriteProgram(beside, false);
    EXPECT_EQ(C_TDocumentTools::FindProgram(name), bin.path() + QLatin1Char('/') + name) << "not executable: skipped";
    // The same file, now with the execute bit, must win over the copy that is still on the search
    // path.
    WriteProgram(beside, true);
    EXPECT_EQ(C_TDocumentTools::FindProgram(name), QFileInfo(beside).absoluteFilePath());
    // The application folder outlives the test, so this copy is removed by hand; the temporary
    // folder deletes itself.
    QFile::remove(beside);
    qputenv("PATH", oldPath);
}

TEST(DocumentTools, ArgumentListsNameAbsoluteFiles)
{
    // Relative names resolve against the current folder, which the whole process shares, so it is
    // saved here and restored at the end.
    const QString current = QDir::currentPath();
    QTemporaryDir work(TestSupport::HomeDir() + QStringLiteral("/work-XXXXXX"));
    QDir::setCurrent(work.path());
    const QString w = work.path() + QLatin1Char('/');
    // A bare "-M.pdf" would look like an option to the program. Put behind the folder it starts
    // with a slash and can only be a file.
    EXPECT_EQ(C_TDocumentTools::InfoArguments(QStringLiteral("-M.pdf")), QStringList({"info", "-M", w + "-M.pdf"}));
    // The upper-case ending still selects the script, and a path that is already absolute passes
    // unchanged.
    EXPECT_EQ(C_TDocumentTools::InfoArguments(QStringLiteral("/d/Book.XPS")),
              QStringList({"run", AppFolder() + "pageinfo.js", "/d/Book.XPS"}));
    EXPECT_EQ(C_TDocumentTools::InfoArguments(QStringLiteral("/d/comic.cbz")).value(0), QStringLiteral("run"));
    EXPECT_EQ(C_TDocumentTools::MeasureArguments(QStringLiteral("/c/m.png"), QStringLiteral("a b.pdf")),
              QStringList({"draw", "-G", "1.1", "-A", "4", "-w", "1350", "-h", "1350", "-o", "/c/m.png", w + "a b.pdf", "1"}));
    // Size and page number pass through as given. Previews differ from full pages in two values:
    // 1.1 and 4 after -G and -A here, 1.2 and 8 below.
    EXPECT_EQ(C_TDocumentTools::PreviewArguments(337, 477, QStringLiteral("/c/p.png"), QStringLiteral("/d/x.pdf"), 3),
              QStringList({"draw", "-G", "1.1", "-A", "4", "-w", "337", "-h", "477", "-o", "/c/p.png", "/d/x.pdf", "3"}));
    EXPECT_EQ(C_TDocumentTools::PageArguments(1350, 1910, QStringLiteral("/c/p.png"), QStringLiteral("/d/x.pdf"), 1),
              QStringList({"draw", "-G", "1.2", "-A", "8", "-w", "1350", "-h", "1910", "-o", "/c/p.png", "/d/x.pdf", "1"}));

    const QStringList office = C_TDocumentTools::OfficeArguments(QStringLiteral("/u/my cache/office-profile/"),
                                                                 QStringLiteral("/u/out"), QStringLiteral("--x.docx"));
    // An ASSERT, because the checks below index up to entry 7.
    ASSERT_EQ(office.size(), 8);
    EXPECT_EQ(office[2], QStringLiteral("-env:UserInstallation=file:///u/my%20cache/office-profile/"));
    // The option's prefix "-env:UserInstallation=" is 22 characters long, so mid(22) leaves the
    // URL. Decoding it turns %20 back into the space and must give the folder that was passed in.
    EXPECT_EQ(QUrl(office[2].mid(22)).toLocalFile(), QStringLiteral("/u/my cache/office-profile/"));
    EXPECT_EQ(office.mid(3, 4), QStringList({"--convert-to", "pdf", "--outdir", "/u/out"}));
    EXPECT_EQ(office[7], w + "--x.docx");
    // The parts are joined by spaces without quotes, so the text cannot be split back into the
    // same arguments when one holds a space.
    EXPECT_EQ(C_TDocumentTools::CommandLine("/bin/mutool", {"info", "-M", "/a b.pdf"}), QStringLiteral("/bin/mutool info -M /a b.pdf"));
    QDir::setCurrent(current);
}

// The measuring script of XPS and CBZ files is shipped beside the program.
TEST(DocumentTools, MeasuringScriptBesideTheProgram)
{
    const QString script = C_TDocumentTools::PageInfoScript();
    ASSERT_TRUE(QFileInfo::exists(script)) << script.toStdString();
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("scriptArgs[0]")) << "the document is an argument, not part of the text";
    EXPECT_TRUE(text.contains("Pages: "));
    EXPECT_TRUE(text.contains("Mediaboxes (1):"));
}
}  // namespace
