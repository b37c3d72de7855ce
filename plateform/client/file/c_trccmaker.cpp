#include "c_trccmaker.h"

#include "tfileutils.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSaveFile>
#include <QStringList>

namespace {
const QString kListName = QStringLiteral("tmp.qrc");
const QString kMainPackage = QStringLiteral("Main");

// Results of the compiler run that no exit code takes, as the log line writes them.
constexpr int kRccNotStarted = -2;
constexpr int kRccCrashed = -1;

// Debian's /usr/bin/rcc is a chooser link that may pick another Qt: this Qt's own first.
QString ResourceCompiler()
{
    const QFileInfo own(QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/rcc"));
    return own.isFile() && own.isExecutable() ? own.filePath() : QStringLiteral("rcc");
}

int RccResult(int runResult)
{
    if (runResult == kRunProcessFailedToStart) return kRccNotStarted;
    if (runResult < 0) return kRccCrashed;
    return runResult;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}  // namespace

C_TRccMaker::C_TRccMaker(const QString& root)
    : m_root(root), m_version(QStringLiteral("0.0.0")), m_file(root + kListName), m_open(true)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CreatePath(root);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) m_open = false;
    }
    if (m_open) WriteLine(QStringLiteral("<RCC>"));
}

C_TRccMaker::~C_TRccMaker()
{
    if (m_file.isOpen()) m_file.close();
}

bool C_TRccMaker::CreateRccPackage(const QString& name, const QString& outputFile)
{
    if (!m_open) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::CreateRccPackage() cannot open ") + m_root + kListName);
        return false;
    }
    QFile::remove(outputFile);

    bool ok = false;
    if (name == kMainPackage) {
        m_prefix = QStringLiteral("/Vantrel");
        ok = IncVersion(QStringLiteral("Main/version.info"));
        if (ok) ok = AddResourceBlock(QStringLiteral("Main/"));
        if (ok) ok = AddResourceBlock(QStringLiteral("TLibraries/"));
    } else {
        m_prefix = QStringLiteral("/QRCPackage");
        ok = IncVersion(name + QStringLiteral("/version.info"));
        if (ok) ok = AddResourceBlock(name + QLatin1Char('/'));
    }
    return ok && makeRcc(outputFile);
}

bool C_TRccMaker::IncVersion(const QString& path)
{
    QFile in(m_root + path);
    if (!in.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::IncVersion() ") + path + QStringLiteral(" KO."));
        return false;
    }
    quint32 major = 0, minor = 0, build = 0;
    ParseVersion(QString::fromUtf8(in.readLine()), major, minor, build);
    in.close();

    const QString version = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build + 1);
    // Written aside and renamed over: a failed write keeps the developer's file as it was.
    QSaveFile out(m_root + path);
    const QByteArray bytes = version.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return false;
    m_version = version;
    return true;
}

bool C_TRccMaker::AddResourceBlock(const QString& folder)
{
    WriteLine(QStringLiteral("  <qresource prefix = \"") + m_prefix + QStringLiteral("\">"));
    ListFiles(folder);
    WriteLine(QStringLiteral("  </qresource>"));
    return true;
}

bool C_TRccMaker::ListFiles(const QString& folder)
{
    const QStringList names =
        QDir(m_root + folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const QFileInfo entry(m_root + folder + name);
        // A link is not followed here, so a link back up cannot loop.
        if (entry.isDir() && !entry.isSymLink()) {
            ListFiles(folder + name + QLatin1Char('/'));
        } else {
            // Escaped, so that "&" or "<" in a name reaches rcc as the name itself.
            WriteLine(QStringLiteral("    <file>") + (folder + name).toHtmlEscaped() + QStringLiteral("</file>"));
        }
    }
    return true;
}

bool C_TRccMaker::makeRcc(const QString& outputFile)
{
    WriteLine(QStringLiteral("</RCC>"));
    m_file.close();
    m_open = false;

    const QString list = m_root + kListName;
    const int result =
        RccResult(RunProcess(ResourceCompiler(), {QStringLiteral("-binary"), list, QStringLiteral("-o"), outputFile}, QString()));
    TLOG1(QStringLiteral("C_TRccMaker::makeRcc() rcc -binary ") + Quoted(list) + QStringLiteral(" -o ") + Quoted(outputFile) +
          QStringLiteral(" > return ") + QString::number(result));
    if (result == 0) return true;
    // A failed run may leave part of a bundle: nothing is better than a broken one.
    QFile::remove(outputFile);
    return false;
}

void C_TRccMaker::WriteLine(const QString& line)
{
    m_file.write(line.toUtf8() + '\n');
}
