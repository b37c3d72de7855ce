#pragma once
#include <QFile>
#include <QString>

// Stand-in for the saving side's bundle maker until it is built, doing only what the
// customisation build asks of it: the resource list W + "tmp.qrc", the build number of the
// tree's "version.info" raised by one, and Qt's resource compiler run on the list with
// "-binary". Both operations record their call in the call trace.
class C_TRccMaker
{
public:
    Q_DISABLE_COPY(C_TRccMaker)
    // folder is W, ending with "/". Opens W + "tmp.qrc" for writing (creating W when the
    // first open fails) and writes the list's opening line.
    C_TRccMaker(const QString& folder, const QString& version);
    ~C_TRccMaker();

    // "Main": W's "Main/" and "TLibraries/" under the prefix "/Vantrel", after raising the
    // build number of W's "Main/version.info"; any other name: W + name + "/" under
    // "/QRCPackage", after raising the build number of its "version.info". The new version
    // becomes GetVersion(). The output file is deleted before the compiler writes it. False,
    // with an ERROR line, when the list is not open, the version file cannot be read or
    // written, or the compiler fails.
    bool CreateRccPackage(const QString& name, const QString& outputFile);
    void Close();

    QString GetFolder() const { return m_folder; }
    QString GetVersion() const { return m_version; }
    bool IsOpen() const { return m_list.isOpen(); }
    QString GetListPath() const { return m_folder + QStringLiteral("tmp.qrc"); }

private:
    // Raises the build number on the file's first line; the other lines stay.
    bool RaiseBuildNumber(const QString& versionFile);
    // The list after its opening line: every file below each tree, relative to W.
    bool WriteList(const QString& prefix, const QStringList& trees);

    QString m_folder;
    QString m_version;
    QFile m_list;
    qint64 m_headerSize = 0;  // bytes of the opening line; a build rewrites what follows
};
