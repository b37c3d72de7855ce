#pragma once
#include "i_tresource.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

class C_TResourceManager;
class C_TSynchResource;

// The base of every resource kind: id, kind, location, the attached object and the flags
// the item reads (live, changed, change-once, in use, release requested). Every kind counts
// under "C_TResource" in the instance counters.
class C_TResource : public I_TResource
{
public:
    Q_DISABLE_COPY(C_TResource)
    // The manager is not owned.
    explicit C_TResource(C_TResourceManager* manager);
    // Deletes the attached object.
    ~C_TResource() override;

    // ---- I_TResource
    quint32 GetID() const override { return m_id; }
    void SetID(quint32 id) override;
    qint32 GetType() const override { return m_type; }
    qint32 GetLocation() const override { return m_location; }
    void SetLocation(qint32 location) override { m_location = location; }
    bool IsLive() const override;
    void SetLive(bool live) override;
    // Base: always true.
    bool TakeChanged() override;
    bool IsInUse() const override;
    // Base: always true.
    bool TakeRelease() override;
    void SetInUse(bool inUse) override;
    C_TSynchResource* ToSynchItem(quint64 user) const override;
    // Base: true, reads nothing.
    bool FromSynchItem(const C_TSynchResource* form) override;
    // " type=<kind name> location=<location name>".
    void Dump(QString& text) const override;
    void SetObject(I_TAttachedObject* object) override;
    I_TAttachedObject* GetObject() const override { return m_object; }
    // Gives the attached object up without deleting it: the caller owns it from then on.
    I_TAttachedObject* TakeObject();
    C_TResource* Clone(C_TResourceManager* target) const override;

    // ---- own slots
    virtual void SetChangeOnce();
    // Asks for missing content (base: nothing).
    virtual void RequestData();
    // Shares the picture with another resource (base: nothing).
    virtual void CopyTextureTo(C_TResource* other) const;

    // A new resource from a synchronised form (received or loaded), or null; owned by the
    // caller, who enters it in the manager.
    static C_TResource* CreateFromSynchItem(C_TResourceManager* manager, const C_TSynchResource* form);
    // The dump names of kinds and locations ("UNKNOW" for the others).
    static QString TypeName(qint32 type);
    static QString LocationName(qint32 location);

    C_TResourceManager* GetManager() const { return m_manager; }
    // The resource the manager's map holds under the id (never a placeholder), or null.
    static C_TResource* FindInMap(C_TResourceManager* manager, quint32 id);

protected:
    qint32 m_type = 0;
    qint32 m_location = 0;
    quint32 m_id = 0;
    I_TAttachedObject* m_object = nullptr;  // owned
    bool m_inUse = false;
    bool m_releaseRequested = true;
    bool m_live = false;
    bool m_changeOnce = false;
    // Written by producer threads for streams, read on the GUI thread.
    std::atomic<bool> m_changed{true};
    C_TResourceManager* m_manager;  // not owned
};
