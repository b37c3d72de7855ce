#pragma once
#include <QFile>
#include <QString>

// Turns a package's development folder back into a Qt binary resource bundle, for the
// customisation build: it lists the package's files in root + "tmp.qrc", raises the build
// number of its "version.info", and runs Qt's resource compiler on the list with "-binary".
// Made for one bundle: construction opens the list, makeRcc closes it, so a second
// CreateRccPackage on the same maker only logs and fails. "tmp.qrc" stays in the root.
//
// Threads: GUI thread; it blocks while rcc runs.
class C_TRccMaker
{
public:
    Q_DISABLE_COPY(C_TRccMaker)
    // root ends with "/". Opens root + "tmp.qrc" for writing (creating root when the first
    // open fails) and writes "<RCC>".
    explicit C_TRccMaker(const QString& root);
    ~C_TRccMaker();

    // "Main": "Main/" then "TLibraries/", each a block under the prefix "/Vantrel", after
    // raising "Main/version.info"; any other name: name + "/" under "/QRCPackage", after
    // raising name + "/version.info". The output file is deleted first. True when rcc built it.
    bool CreateRccPackage(const QString& name, const QString& outputFile);
    // Rewrites root + path as major.minor.(build + 1), no line end; the text becomes
    // GetVersion(). False, with an ERROR line, when it cannot be read, and false when the new
    // text cannot be written, the old file then left as it was.
    bool IncVersion(const QString& path);
    // One qresource block with the current prefix, holding the files below root + folder.
    bool AddResourceBlock(const QString& folder);
    // One file line per file below root + folder (ending with "/"), recursively; a symbolic
    // link to a folder is one file line, which rcc expands.
    bool ListFiles(const QString& folder);
    // Ends and closes the list, then runs rcc on it. True only when rcc exited with 0; the
    // LOG1 line gives its exit code, or -2 when it did not start and -1 when it crashed or
    // was killed.
    bool makeRcc(const QString& outputFile);

    // "0.0.0" until IncVersion succeeds; still readable after CreateRccPackage.
    QString GetVersion() const { return m_version; }

private:
    void WriteLine(const QString& line);

    QString m_root;
    QString m_prefix;
    QString m_version;
    QFile m_file;  // root + "tmp.qrc"
    bool m_open = false;
};
