#pragma once
#include "c_olkstringlist.h"
#include "slb_typeid.h"

#include <QString>

// The script class "Editor": a package's list of named deployments, kept in "deploys.json"
// of the package's disk folder, with one text per deployment in "deploys_<n>.json" beside it
// (n the position counted from 0 at the time of the write). The list is read once, at
// construction; it reaches the file only through SavePackageToFile. Both files are written
// whole beside the old one and renamed over it, so a failed write leaves the old file.
// Scripts own the editors they make (NoCopy).
//
// Threads: GUI thread only.
class C_OLKEditor
{
public:
    // The running package's folder and its "deploys.json".
    C_OLKEditor();

    // A copy of the names.
    C_OLKStringList GetDeployments() const;
    // The name's position (from 1): the new last one, or the one already there.
    int AddDeployment(QString name);
    void RemoveDeployment(int position);
    // Writes the list, then the text of the deployment at the position (from 1).
    void SavePackageToFile(int position, QString text);
    // The text of the deployment at the position (from 1); empty when there is none.
    QString LoadPackageFromFile(int position) const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    void LoadDeployments();
    void SaveDeployments() const;
    // True when every byte reached the file and it replaced the old one.
    static bool WriteWhole(const QString& path, const QByteArray& bytes);
    QString TextFile(int index) const;

    QString m_folder;  // ends with "/"; empty without a running package
    C_OLKStringList m_deployments;
};
OLK_TYPE_NAME(C_OLKEditor, "class C_OLKEditor")
