#include "c_trccmaker.h"

#include "c_tcalltrace.h"
#include "tfileutils.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QDir>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {
const QByteArray kListHead = QByteArrayLiteral("<!DOCTYPE RCC><RCC version=\"1.0\">\n");

// Debian's /usr/bin/rcc is a chooser link that may pick another Qt: take this Qt's own.
QString ResourceCompiler()
{
    return QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/rcc");
}
}  // namespace

C_TRccMaker::C_TRccMaker(const QString& folder, const QString& version)
    : m_folder(folder), m_version(version), m_list(folder + QStringLiteral("tmp.qrc"))
{
    TSTANDIN(QStringLiteral("C_TRccMaker::C_TRccMaker(%1,%2)").arg(folder, version));
    if (!m_list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CreatePath(folder);
        if (!m_list.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    }
    if (m_list.write(kListHead) != kListHead.size()) {
        m_list.close();
        return;
    }
    m_headerSize = kListHead.size();
}

C_TRccMaker::~C_TRccMaker()
{
    Close();
}

void C_TRccMaker::Close()
{
    if (m_list.isOpen()) m_list.close();
}

bool C_TRccMaker::CreateRccPackage(const QString& name, const QString& outputFile)
{
    TSTANDIN(QStringLiteral("C_TRccMaker::CreateRccPackage(%1,%2)").arg(name, outputFile));
    if (!m_list.isOpen()) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::CreateRccPackage() cannot open ") + GetListPath());
        return false;
    }

    const bool main = name == QLatin1String("Main");
    const QString versionFile = m_folder + (main ? QStringLiteral("Main") : name) + QStringLiteral("/version.info");
    if (!RaiseBuildNumber(versionFile)) return false;

    const QString prefix = main ? QStringLiteral("/Vantrel") : QStringLiteral("/QRCPackage");
    const QStringList trees = main ? QStringList{QStringLiteral("Main"), QStringLiteral("TLibraries")} : QStringList{name};
    if (!WriteList(prefix, trees)) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::CreateRccPackage() cannot write ") + GetListPath());
        return false;
    }

    // A new file, never one rewritten in place: an earlier build may be mapped somewhere.
    QFile::remove(outputFile);
    const int code = RunProcess(ResourceCompiler(), {QStringLiteral("-binary"), GetListPath(), QStringLiteral("-o"), outputFile},
                                QString());
    if (code != 0 || !QFileInfo(outputFile).isFile()) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::CreateRccPackage() rcc failed (%1) for ").arg(code) + outputFile);
        QFile::remove(outputFile);
        return false;
    }
    return true;
}

bool C_TRccMaker::RaiseBuildNumber(const QString& versionFile)
{
    QFile in(versionFile);
    if (!in.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::CreateRccPackage() cannot read ") + versionFile);
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();

    const int end = bytes.indexOf('\n');
    const QByteArray firstLine = end < 0 ? bytes : bytes.left(end);
    const QByteArray rest = end < 0 ? QByteArray() : bytes.mid(end);
    quint32 major = 0, minor = 0, build = 0;
    ParseVersion(QString::fromLocal8Bit(firstLine), major, minor, build);
    const QString version = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build + 1);

    QSaveFile out(versionFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(version.toLatin1() + rest) < 0 || !out.commit()) {
        TLOG_ERROR(QStringLiteral("C_TRccMaker::CreateRccPackage() cannot write ") + versionFile);
        return false;
    }
    m_version = version;
    return true;
}

bool C_TRccMaker::WriteList(const QString& prefix, const QStringList& trees)
{
    QStringList files;
    const QDir root(m_folder);
    for (const QString& tree : trees) {
        // Links are not followed into folders, so a link back up cannot loop.
        QDirIterator it(m_folder + tree, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) files << root.relativeFilePath(it.next());
    }
    std::sort(files.begin(), files.end());

    QByteArray list;
    list += "<qresource prefix=\"" + prefix.toHtmlEscaped().toUtf8() + "\">\n";
    for (const QString& file : files) {
        // The version is read as the resource's raw bytes: it must stay uncompressed.
        const bool version = file.endsWith(QLatin1String("/version.info"));
        list += version ? "<file compression-algorithm=\"none\">" : "<file>";
        list += file.toHtmlEscaped().toUtf8() + "</file>\n";
    }
    list += "</qresource>\n</RCC>\n";

    if (!m_list.seek(m_headerSize) || !m_list.resize(m_headerSize)) return false;
    if (m_list.write(list) != list.size()) return false;
    return m_list.flush();
}
