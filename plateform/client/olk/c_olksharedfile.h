#pragma once
#include "c_olkresource.h"
#include "slb.h"

#include <QString>

class C_TResourceImageProvider;
class C_TResourceLocalFile;
struct TEvent;

// The script class "Sharedfile": a file one user put on the table for the others. It reads
// the file's name, size and owner, forwards downloads (start, pause, cancel) and the owner's
// withdrawal to the image and file provider, and is the file resource's script object, on
// which scripts define the methods the file's transfer events call (codes 38 to 42). Without
// a resource or provider each call answers empty, 0 or false.
//
// The resource owns the object (a later one on the same resource replaces it, which then
// belongs to its script state); the script state's collector never deletes one. GUI thread
// only: the calls run script code.
class C_OLKSharedFile : public C_OLKResource, public OLK::Hybrid<C_OLKSharedFile>
{
public:
    // Becomes the script object of the resource of that id, when there is one.
    explicit C_OLKSharedFile(quint32 id);
    ~C_OLKSharedFile() override;

    // The kit makes the object in its own blocks and the resource deletes it with delete:
    // both go through these.
    using C_OLKResource::operator new;
    using C_OLKResource::operator delete;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // The script object of a file resource; null for another kind or without one.
    static C_OLKSharedFile* Of(I_TResource* resource);

    using C_OLKResource::GetID;

    // The last component of the file's path; "" without a file resource (kind 6).
    QString GetFileName() const;
    // The size the provider knows from the transfer; 0 without one.
    quint32 GetSize() const;
    // The owner's user id in lower-case hexadecimal; "" without a file resource.
    QString GetOwner() const;
    // Scripts cannot change the owner.
    void SetOwner(const QString&) {}
    bool IsCurrentUserOwner() const;
    // Opens today's export folder, where downloads land, with the desktop's handler.
    void OpenDownloadFolder();
    bool StartDownload();
    bool PauseDownload();
    bool CancelDownload();
    bool IsDownloaded();
    // The owner withdraws the file.
    void Remove();

    // Each calls the script method of its name with the object only.
    virtual bool DownloadComplete();
    virtual bool OnRemoved();

    // Delivers one shared-file event (codes 38 to 42): false without a script method of the
    // event's name (nothing called, nothing logged), else the method's result.
    bool DeliverEvent(const TEvent& event);

private:
    C_TResourceLocalFile* LocalFile() const;
    // The image and file provider, which holds the transfers; null without one.
    static C_TResourceImageProvider* Provider();
    // Whether the object's script class defines the method; asks nothing of an object that
    // no script state holds.
    bool HasMethod(const char* name);
};
OLK_TYPE_NAME(C_OLKSharedFile, "class C_OLKSharedFile")
