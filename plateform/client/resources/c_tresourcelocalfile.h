#pragma once
#include "c_tresource.h"

#include <QString>
#include <QtGlobal>

// A resource backed by a file: a path resolved by location and the user who owns the file
// (0 = none). Kind 6 (TFile) at any location but TRemote; the audio, video and image kinds
// derive from it.
//
// A path taken as it stands (TLocal and the locations not joined to a folder of this client)
// that came in another user's form is marked foreign: it names a file on that user's machine,
// or whatever the sender chose, so nothing here opens it. The mark goes when this client sets
// a path of its own, and a copy keeps it.
class C_TResourceLocalFile : public C_TResource
{
public:
    C_TResourceLocalFile(C_TResourceManager* manager, qint32 location);
    ~C_TResourceLocalFile() override = default;

    bool IsFile() const override { return true; }
    // Entry 1: the path, then the owner when it is not 0.
    C_TSynchResource* ToSynchItem(quint64 user) const override;
    bool FromSynchItem(const C_TSynchResource* form) override;
    // Adds " path=<path>".
    void Dump(QString& text) const override;
    // The base copy, with the foreign-path mark.
    C_TResource* Clone(C_TResourceManager* target) const override;

    // ---- own slots
    // A path of this client's own: the foreign-path mark goes.
    virtual void SetPath(const QString& path);
    // The path resolved by location (package, libraries, theme, as it stands, cache); empty
    // when a path joined to one of those folders climbs out of it or holds a NUL.
    virtual QString GetFullPath() const;
    virtual QString GetPath() const;
    virtual quint64 GetOwner() const;
    virtual void SetOwner(quint64 owner);

    // The path came in another user's form and is never opened (see above).
    bool HasForeignPath() const { return m_foreignPath; }
    // Marks a received path that GetFullPath would take as it stands; others stay unmarked,
    // as they resolve inside this client's folders.
    void MarkForeignPath();
    // GetFullPath joins the path to one of this client's folders.
    static bool IsJoinedLocation(qint32 location);

protected:
    // Entry 1: the path as a string, then the owner as u64 when it is not 0.
    QByteArray PathEntry() const;
    void ReadPathEntry(const C_TSynchResource* form);

    QString m_path;
    quint64 m_owner = 0;
    bool m_foreignPath = false;
};
