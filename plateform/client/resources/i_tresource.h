#pragma once
#include <QString>
#include <QtGlobal>

class C_TResource;
class C_TResourceManager;
class C_TSynchResource;

// A resource of the table as the resource manager and the items see it: what an item shows
// or plays. Ids come from the item-id space; the kind and location numbers are those the
// synchronised form carries.
class I_TResource
{
public:
    // The resource kinds (the type number of the synchronised form).
    enum TResourceType : qint32 {
        TBitmap = 1,
        TAudioFile = 2,
        TAudioStream = 3,
        TVideoFile = 4,
        TVideoStream = 5,
        TFile = 6,
        TImageStream = 7,
        THTML = 8,
        TText = 9,
    };
    // Where a file-based resource's path is resolved.
    enum TResourceLocation : qint32 {
        TPackage = 1,
        TLibraries = 2,
        TThemes = 3,
        TLocal = 4,
        TCache = 5,
        TRemote = 6,
    };

    // An object attached to a resource (a script object); the resource owns it.
    class I_TAttachedObject
    {
    public:
        virtual ~I_TAttachedObject() = default;
    };

    virtual ~I_TResource() = default;

    virtual quint32 GetID() const = 0;
    virtual void SetID(quint32 id) = 0;
    virtual qint32 GetType() const = 0;
    virtual qint32 GetLocation() const = 0;
    virtual void SetLocation(qint32 location) = 0;
    // True for the local-file kinds and everything derived from them.
    virtual bool IsFile() const = 0;
    // The content may still change by itself: the item refreshes its scene object.
    virtual bool IsLive() const = 0;
    virtual void SetLive(bool live) = 0;
    // New content is there for the scene object to take.
    virtual bool TakeChanged() = 0;
    virtual bool IsInUse() const = 0;
    // A pending release of the in-use mark, taken by the item.
    virtual bool TakeRelease() = 0;
    virtual void SetInUse(bool inUse) = 0;
    // The synchronised form for a user, owned by the caller.
    virtual C_TSynchResource* ToSynchItem(quint64 user) const = 0;
    virtual bool FromSynchItem(const C_TSynchResource* form) = 0;
    // Appends the resource's dump text.
    virtual void Dump(QString& text) const = 0;
    // Attaches an object the resource then owns (the previous one is deleted).
    virtual void SetObject(I_TAttachedObject* object) = 0;
    virtual I_TAttachedObject* GetObject() const = 0;
    // A copy of the resource owned by the target manager.
    virtual C_TResource* Clone(C_TResourceManager* target) const = 0;
};
