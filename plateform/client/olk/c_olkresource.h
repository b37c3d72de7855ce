#pragma once
#include "i_tresource.h"
#include "slb.h"

#include <cstddef>

class C_TResource;

// The base of the script wrappers of resources ("Bitmap", "Stream", "Font"): a wrapper names
// one resource by id, looks it up at every call (so one whose resource has gone answers as
// without a resource) and is that resource's object, the only link from a resource back to
// script space.
//
// Lifetime: the resource owns the wrapper attached to it and deletes it with itself; a
// script value of a deleted wrapper then raises "Invalid object for this method". A wrapper
// that is no resource's object (made for an id without resource, or replaced on its
// resource by a later wrapper, which stays usable) belongs to the script state that made it
// and dies when that state closes. GUI thread only.
class C_OLKResource : public virtual OLK::Tracked, public I_TResource::I_TAttachedObject
{
public:
    ~C_OLKResource() override;
    C_OLKResource(const C_OLKResource&) = delete;
    C_OLKResource& operator=(const C_OLKResource&) = delete;

    // The kit makes wrappers in its own blocks and the resource deletes them with delete.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The resource's id; 0 without resource.
    quint32 GetID() const;
    // Ids are the resource model's: a script cannot change one.
    void SetID(quint32 id);
    // The resource's kind and location kind (I_TResource's numbers); 0 without resource.
    qint32 GetType() const;
    qint32 GetLocation() const;
    // The resource of the wrapper, looked up by its id: null when there is none (any more).
    C_TResource* GetResource() const;
    // Whether the wrapper is its resource's object, which the resource deletes.
    bool IsOwned() const;
    // The wrapper this one replaced on its resource, handed over once; its state then owns it.
    C_OLKResource* TakeReplaced();

protected:
    // Takes the resource of that id and attaches itself to it.
    explicit C_OLKResource(quint32 id);
    // Becomes the object of the resource of that id (a new one an initialiser made), leaving
    // the resource it wrapped before: that one stops naming it. False, and nothing changed,
    // without such a resource.
    bool Attach(quint32 id);

private:
    quint32 m_id = 0;
    C_OLKResource* m_replaced = nullptr;  // owned until taken
};
OLK_TYPE_NAME(C_OLKResource, "class C_OLKResource")
