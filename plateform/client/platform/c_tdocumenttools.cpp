/*
 * Builds the argument lists for mutool and soffice and finds the programs themselves, without
 * running anything. The measuring, preview and page renders all end in DrawArguments and differ
 * only in quality, size and page number. File names pass through Absolute on their way into a
 * list, and both the program lookup and the script path start from AppFolder.
 */
#include "c_tdocumenttools.h"

#include "c_tpathmanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Callers append a file name directly to the result, so the fallback for a missing path manager
// adds the slash that applicationDirPath leaves out.
QString AppFolder()
{
    if (C_TPathManager* paths = C_TPathManager::GetInstance()) return paths->GetAppFolder();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// A relative path is resolved against the current directory of this process. The file need not
// exist yet, which matters for render outputs.
QString Absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// mupdf draws with a gamma and anti-aliasing bits: the preview's and the measuring render's
// lighter ones, the page's finer ones.
constexpr char kPreviewGamma[] = "1.1";
constexpr char kPreviewAntialias[] = "4";
constexpr char kPageGamma[] = "1.2";
constexpr char kPageAntialias[] = "8";
}  // namespace

QString C_TDocumentTools::FindProgram(const QString& name)
{
    const QFileInfo beside(AppFolder() + name);
    // isFile rules out a folder of the same name, which usually carries the executable bit too. A
    // copy beside the program wins over one on the search path.
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

QString C_TDocumentTools::PageInfoScript()
{
    return AppFolder() + QLatin1String(kPageInfoScript);
}

// The kind is judged by the name's ending alone, in any case: "A.PDF" goes to "info", while a PDF
// without that ending is handed to the script.
QStringList C_TDocumentTools::InfoArguments(const QString& path)
{
    // mupdf 1.21 spells the media-box switch "-M" and refuses "-m".
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return {QStringLiteral("info"), QStringLiteral("-M"), Absolute(path)};
    return {QStringLiteral("run"), PageInfoScript(), Absolute(path)};
}

// The page keeps its proportions inside the square: one of 600 × 800 points comes out at about
// 1013 × 1350 pixels.
QStringList C_TDocumentTools::MeasureArguments(const QString& output, const QString& path)
{
    return DrawArguments(kPreviewGamma, kPreviewAntialias, kMeasureSide, kMeasureSide, output, path, 1);
}

QStringList C_TDocumentTools::PreviewArguments(int width, int height, const QString& output, const QString& path,
                                               int page)
{
    return DrawArguments(kPreviewGamma, kPreviewAntialias, width, height, output, path, page);
}

QStringList C_TDocumentTools::PageArguments(int width, int height, const QString& output, const QString& path,
                                            int page)
{
    return DrawArguments(kPageGamma, kPageAntialias, width, height, output, path, page);
}

// The order matters to mutool: switches with their values come first, then the input file, then
// the page. No format switch is given, so mutool takes the picture format from the ending of the
// output name.
QStringList C_TDocumentTools::DrawArguments(const char* gamma, const char* antialias, int width, int height,
                                            const QString& output, const QString& path, int page)
{
    return {QStringLiteral("draw"), QStringLiteral("-G"), QLatin1String(gamma),   QStringLiteral("-A"),
            QLatin1String(antialias), QStringLiteral("-w"), QString::number(width), QStringLiteral("-h"),
            QString::number(height), QStringLiteral("-o"), Absolute(output),       Absolute(path),
            QString::number(page)};
}

QStringList C_TDocumentTools::OfficeArguments(const QString& profileFolder, const QString& outputFolder,
                                              const QString& source)
{
    const QString profile = QString::fromLatin1(QUrl::fromLocalFile(Absolute(profileFolder)).toEncoded());
    return {QStringLiteral("--headless"),   QStringLiteral("--norestore"),
            QStringLiteral("-env:UserInstallation=") + profile,
            QStringLiteral("--convert-to"), QStringLiteral("pdf"),
            QStringLiteral("--outdir"),     Absolute(outputFolder),
            Absolute(source)};
}

// Nothing is quoted, so a name with a space reads like two arguments; the line cannot be split
// back into the list.
QString C_TDocumentTools::CommandLine(const QString& program, const QStringList& arguments)
{
    return QStringList(QStringList{program} + arguments).join(QLatin1Char(' '));
}
