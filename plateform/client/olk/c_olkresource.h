#pragma once
#include "i_tresource.h"
#include "slb.h"

#include <cstddef>

class C_TResource;

// The base of the script wrappers of resources ("Bitmap", "Stream", "Font"). A stand-in until
// the document classes are built: it holds the resource's id and attaches itself as the
// resource's object, and does no more.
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
    // Scripts cannot change a resource's id.
    void SetID(quint32) {}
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
    // Wraps the resource of that id instead (a new resource an initialiser made): the earlier
    // resource stops naming the wrapper as its object, and the new one owns it. False, with
    // the wrapper unchanged, when the id names no resource.
    bool Attach(quint32 id);

private:
    quint32 m_id = 0;
    C_OLKResource* m_replaced = nullptr;  // owned until taken
};
OLK_TYPE_NAME(C_OLKResource, "class C_OLKResource")
