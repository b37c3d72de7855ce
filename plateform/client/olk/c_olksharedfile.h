#pragma once
#include "i_tresource.h"
#include "slb.h"

#include <cstddef>

class I_TResource;
struct TEvent;

// The script class "Sharedfile": the script object of a shared file (a resource of the file
// kind), on which scripts define the methods that the file's transfer events call. The body
// is a stand-in until the document classes are built: it binds no names and only links the
// resource to its script object and delivers the file's events.
//
// The resource owns the object (a later one on the same resource replaces it); the script
// state's collector never deletes one. GUI thread only: the calls run script code.
class C_OLKSharedFile : public OLK::Hybrid<C_OLKSharedFile>, public I_TResource::I_TAttachedObject
{
public:
    // Becomes the script object of the resource of that id, when there is one.
    explicit C_OLKSharedFile(quint32 id);
    ~C_OLKSharedFile() override;
    C_OLKSharedFile(const C_OLKSharedFile&) = delete;
    C_OLKSharedFile& operator=(const C_OLKSharedFile&) = delete;

    // The kit makes the object in its own blocks and the resource deletes it with delete:
    // both go through these.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
    // Whether native code deletes the object; else its script state does.
    bool IsOwned() const { return m_owned; }

    // The script object of a file resource; null for another kind or without one.
    static C_OLKSharedFile* Of(I_TResource* resource);

    quint32 GetID() const { return m_id; }

    // Each calls the script method of its name with the object only.
    virtual bool DownloadComplete();
    virtual bool OnRemoved();

    // Delivers one shared-file event (codes 38 to 42): false without a script method of the
    // event's name (nothing called, nothing logged), else the method's result.
    bool DeliverEvent(const TEvent& event);

private:
    // Whether the object's script class defines the method; asks nothing of an object that
    // no script state holds.
    bool HasMethod(const char* name);

    quint32 m_id;
    bool m_owned = false;  // the resource's object, which it deletes
};
OLK_TYPE_NAME(C_OLKSharedFile, "class C_OLKSharedFile")
