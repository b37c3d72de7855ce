#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

// The current theme's files by bare name ("tile.jpg", "segoeui.ttf"), wherever the theme keeps
// them below its folder: the registered theme bundle, or the developer folder on disk. The
// table is filled on reload only; a lookup is one hash probe. GUI thread only.
class C_TCustoResMgr
{
public:
    Q_DISABLE_COPY(C_TCustoResMgr)
    C_TCustoResMgr() = default;
    ~C_TCustoResMgr();

    // Empties the table and lists the current theme folder into it.
    void Reload();
    // Adds the files of folder and of its sub-folders (names starting with "." and all below
    // them left out); false when the folder does not exist or a name came twice (the first
    // one found keeps it).
    bool ListRecurse(const QString& folder);
    // The full path of a theme file; "" for an unknown name, with a WARNING and, while a
    // script package runs, script event 109.
    QString GetPath(const QString& name) const;
    bool Contains(const QString& name) const { return m_paths.contains(name); }

private:
    bool ListFolder(const QString& folder, QSet<QString>& listed);

    QHash<QString, QString> m_paths;  // file name -> absolute path
};
