#pragma once
#include "i_titemchangerecord.h"
#include "c_tproperty.h"
#include "i_titemfullrecord.h"
#include "s_titemrecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

// The item flags that have a name, listed once: the flag bit numbers of C_TItem::Flag and
// the scripts' FLAG_* constants are made from this list. A flag's bit n is word n / 64 of the
// flag words, bit n mod 64; any bit up to 65535 can be stored, named or not.
#define TITEM_FLAG_LIST(X) \
    X(FLAG_FOCUS, 0) \
    X(FLAG_MOVE, 1) \
    X(FLAG_ROTATE, 2) \
    X(FLAG_CONTAINER, 3) \
    X(FLAG_HIDE, 4) \
    X(FLAG_DISABLE, 5) \
    X(FLAG_RELEASE_ON_TOP, 6) \
    X(FLAG_LINKABLE, 7) \
    X(FLAG_HAND, 8) \
    X(FLAG_NO_SCALE_RENDER, 9) \
    X(FLAG_PRIVATE_ZONE, 10) \
    X(FLAG_KEEP_OWNERSHIP, 11) \
    X(FLAG_SHADOW, 12) \
    X(FLAG_3D_ISO, 14) \
    X(FLAG_NOT_SAVEABLE, 15) \
    X(FLAG_NO_ROTATE_RENDER, 16) \
    X(FLAG_HIDING_ZONE, 17) \
    X(FLAG_LINK_TARGET, 18) \
    X(FLAG_NO_SCALE_CHILDREN, 19) \
    X(FLAG_PINNED, 20) \
    X(FLAG_HAND_LAYOUT, 21) \
    X(FLAG_CUSTOM, 32)

class C_OLKSynchObject;
class C_TItemManager;
class C_TProperty;
class C_TResource;
class C_TResourceManager;
class C_TScene;
class C_TResourceFont;
class C_TSceneObject;
struct TEvent;

// One shared object of a table: identity, owner and lockers, flags, zone, scene parent and
// children, members, shared and local properties, its scene object and script object.
//
// Two records go under one name: the serialisation slots (I_TSerialize) give the full
// record, the synchronised-item slots the change record. A caller holding a C_TItem names
// the one it means: SerializeFullRecord / GetFullRecordSize or SerializeChangeRecord /
// GetChangeRecordSize.
//
// Owns its properties, members and script object; not its scene object, container or
// manager. GUI thread only.
class C_TItem : public I_TItemChangeRecord, public I_TItemFullRecord
{
public:
    // Item types.
    enum Type : quint8 {
        TypeNone = 0,
        TypeSprite = 1,
        TypeAudio = 2,
        TypeSynchObject = 3,
        TypeVideo = 4,
        TypeSpriteStream = 5,
        TypeFile = 6,
        TypeSpriteStream2 = 7,
        TypeText = 9,
        TypeLayer = 10,
        TypeSpline = 11,
        TypeStabiline = 12,
        TypeLinkline = 13,
    };
    // Flag bits.
    enum Flag : quint16 {
#define TITEM_FLAG_ENUMERATOR(name, bit) name = bit,
        TITEM_FLAG_LIST(TITEM_FLAG_ENUMERATOR)
#undef TITEM_FLAG_ENUMERATOR
    };
    // Item ids.
    static constexpr quint32 ItemRootID = 1;
    static constexpr quint32 ItemRoomID = 20;
    static constexpr quint32 ItemSceneFirst = 50;
    static constexpr quint32 ItemSceneLast = 65;
    static constexpr quint32 ItemHiddenParent = 99;
    static constexpr quint32 ItemGuestID = 100;
    static constexpr quint32 ItemUserLast = 219;
    static constexpr quint32 ItemReferencer = 1024;
    static constexpr quint32 ItemUserDefined = 3355443;
    static constexpr quint32 ItemFirstLocal = 406008603;
    // The z order from which an item lies in a user's hand (the float 4D7FFEFF, the top of
    // the range a drag lifts items into).
    static constexpr float ItemHandZ = 268431344.0f;
    // Zones.
    static constexpr quint8 zoneNull = 0;
    static constexpr quint8 zoneDefault = 1;
    static constexpr quint8 zoneAll = 255;

    C_TItem(C_TItemManager* manager, quint32 id);
    ~C_TItem() override;
    C_TItem(const C_TItem&) = delete;
    C_TItem& operator=(const C_TItem&) = delete;

    // A shared id: 3355443 to 406008602, or 1024.
    static bool IsGlobalID(quint32 id);
    static bool IsLocalID(quint32 id) { return id >= ItemFirstLocal; }

    // ---- I_TLockable -------------------------------------------------------------------
    bool CanTake(quint64 user, quint8 zone) const override;
    bool Acquire(quint64 user) override;
    bool TryAcquire(quint64 user) override;
    void Release() override;
    quint64 GetOwner() const override { return m_owner; }
    bool CanLock(quint64 user) const override;
    bool Lock(quint64 user) override;
    void Unlock(quint64 user) override;
    void UnlockAll() override;
    QList<quint64> GetLockers() const override { return m_lockers; }
    void ForceOwner(quint64 user) override;

    // ---- I_TSynchItem ------------------------------------------------------------------
    quint8 GetType() const override { return m_type; }
    quint32 GetID() const override { return m_id; }
    QString GetClass() const override { return m_className; }
    QString GetName() const override { return m_name; }
    quint8 GetZone() const override { return m_zone; }
    quint32 GetParentID() const override { return m_parentID; }
    I_TSynchItem* GetMemberOf() const override;
    int GetMemberCount() const override { return m_members.size(); }
    QList<I_TSynchItem*> GetAllMembers() const override;
    bool GetFlag(quint16 bit) const override;
    bool SetType(quint8 type) override;
    bool SetID(quint32 id) override;
    bool SetClass(const QString& className) override;
    bool SetName(const QString& name) override;
    bool SetZone(quint8 zone) override;
    bool SetParentID(quint32 id) override;
    bool SetMemberOf(I_TSynchItem* container) override;
    bool AddMember(I_TSynchItem* item) override;
    bool RemoveMember(I_TSynchItem* item) override;
    bool SetFlag(quint16 bit, bool on) override;
    bool DeserializeMember(const QByteArray& bytes) override;
    quint16 GetDataCount() const override;
    bool SetData(quint16 id, const QByteArray& bytes) override;
    QByteArray GetData(quint16 id) const override;
    bool CanWrite() const override;
    bool IsModified() const override;
    void SetModified(bool on) override;
    C_TSynchItem* CloneSynchItem() const override;

    // ---- the two records ---------------------------------------------------------------
    quint32 GetChangeRecordSize() const override;
    QByteArray SerializeChangeRecord() const override;
    quint32 GetFullRecordSize() const override;
    QByteArray SerializeFullRecord() const override;
    // Versions 3 and 2 (and above: no zone byte); 0 and 1 through DeserializeLegacy.
    bool Deserialize(const QByteArray& bytes) override;
    bool DeserializeLegacy(const QByteArray& bytes);
    // A copy as a plain synchronised item, owned by the caller.
    I_TSerialize* Clone() const override;

    // ---- I_TItem -----------------------------------------------------------------------
    bool CreateSceneObject(bool createParents, bool force) override;
    C_TSceneObject* GetSceneObject() const override { return m_sceneObject; }
    void DeleteSceneObject() override;
    // The object becomes the attached one; the item keeps every object bound to it and
    // deletes them all.
    void SetSynchObject(C_OLKSynchObject* object) override;
    C_OLKSynchObject* GetSynchObject(bool create) override;
    void DeleteSynchObject() override;
    void ClearSceneObject() override { m_sceneObject = nullptr; }
    bool IsSceneObjectReady() const override;
    bool UpdateSceneObject() override;
    quint8 GetResourceState() const override { return m_resourceState; }
    void RefreshResourceState() override;
    void MarkPendingAcquire() override { m_pendingAcquire = true; }

    C_TItem* GetMember(quint32 id) const override { return m_members.value(id); }
    C_TItem* GetMemberByName(const QString& name) const override;
    QList<I_TItem*> GetMembers() const override;
    void AddChild(quint32 id) override;
    int GetChildCount() const override { return m_children.size(); }
    void RemoveChild(quint32 id) override { m_children.removeAll(id); }
    QList<quint32> GetChildren() const override { return m_children; }

    C_TProperty* CreateProperty(quint16 id, qint32 type, quint16 count, bool local) override;
    bool DeleteProperty(quint16 id) override;
    int GetPropertyCount() const override { return m_globalProperties.size() + m_localProperties.size(); }
    C_TProperty* FindProperty(quint16 id) const override;
    QList<quint16> GetPropertyIDs() const override;
    void Dump(QString& text, quint16 id) const override;
    bool IsOutOfScene() const override;
    bool ShouldSave() const override;
    QString GetTypeName() const override;

    bool SetPropertyValue(quint16 id, qint32 index, const QString& value, bool silent = false) override;
    bool SetPropertyValue(quint16 id, qint32 index, float value, bool silent = false) override;
    bool SetPropertyValue(quint16 id, qint32 index, bool value, bool silent = false) override;
    bool SetPropertyValue(quint16 id, qint32 index, qint32 value, bool silent = false) override;
    bool GetPropertyValue(quint16 id, qint32 index, QString& out) const override;
    bool GetPropertyValue(quint16 id, qint32 index, float& out) const override;
    bool GetPropertyValue(quint16 id, qint32 index, bool& out) const override;
    bool GetPropertyValue(quint16 id, qint32 index, qint32& out) const override;
    bool ChangeProperty(quint16 id, qint32 index, const QString& value, bool local) override;
    bool ChangeProperty(quint16 id, qint32 index, float value, bool local) override;
    bool ChangeProperty(quint16 id, qint32 index, bool value, bool local) override;
    bool ChangeProperty(quint16 id, qint32 index, qint32 value, bool local) override;
    void MarkPropertyChanged(quint16 id) override;
    void OnPropertyChanged(quint16 id) override;
    void ApplyFlagsToSceneObject() override;
    void OnParentChanged(quint32 oldParent, bool attachFlag) override;
    C_TItem* Clone(C_TItemManager* manager) const override;
    void SetClickCallback(const QString& name) override { m_clickCallback = name; }
    bool CallClickCallback() override;
    void SetChildrenZone(quint8 zone) override;

    // ---- own operations ----------------------------------------------------------------
    // "Item " + name + " ID " + id + " type " + type + " class " + class.
    QString GetDescription() const;
    // The resource that property 5 at property 6's index names, or null (with a warning).
    C_TResource* GetResource() const;
    // Element (property 6) of property 5 as a text; empty (with a warning) without it.
    QString GetText() const;
    bool GetPosAngle(float& x, float& y, float& z, float& angle) const;
    // 255, or element 3 of property 19 when it holds more than 3 values.
    int GetColorAlpha() const;
    // Resources the item and its members show, each once, in first-seen order.
    QList<C_TResource*> GetUsedResources() const;
    void MarkDiscarded();
    bool IsDiscarded() const { return m_discarded; }
    bool IsPendingAcquire() const { return m_pendingAcquire; }
    bool IsReleaseStarted() const { return m_releaseStarted; }
    void SetReleaseStarted(bool on) { m_releaseStarted = on; }
    bool IsResourceReady() const { return m_resourceReady; }
    bool AreAllMembersChanged() const { return m_allMembersChanged; }
    bool AreFlagsChanged() const { return m_flagsChanged; }
    QList<quint16> GetChangedPropertyIDs() const { return m_changedPropertyIDs; }
    QList<quint64> GetFlagWords() const { return m_flagWords; }
    QString GetClickCallback() const { return m_clickCallback; }
    C_TItemManager* GetManager() const { return m_manager; }
    C_TItem* GetContainer() const { return m_memberOf; }
    // Whether the item is this one or lies on its member-of chain (a damaged chain ends at an
    // item met twice).
    bool IsOnMemberChain(const C_TItem* item) const;
    C_TProperty* FindGlobalProperty(quint16 id) const { return m_globalProperties.value(id); }
    C_TProperty* FindLocalProperty(quint16 id) const { return m_localProperties.value(id); }

    // The steps of building the scene object.
    bool NewSceneObject(bool force);
    bool PosSceneObject();
    bool ResSceneObject();
    bool ApplySceneProperties();

private:
    C_TItem* FetchItem(quint32 id) const;
    // The resource of property 5 at property 6's index, without warnings.
    C_TResource* ResolveResource() const;
    bool KnowsItem(quint32 id) const;
    C_TResourceManager* Resources() const;
    void PostEvent(TEvent& event) const;
    // The scene of a scene item (50 to 65) or of the hidden parent (99); null otherwise.
    static C_TScene* SceneForParent(quint32 id);
    bool IsSceneItem() const { return m_id >= ItemSceneFirst && m_id <= ItemSceneLast; }
    bool IsUserItem() const { return m_id >= ItemGuestID && m_id <= ItemUserLast; }
    // Re-attaches the scene objects of the known children under this item's.
    void ReattachChildren();
    // An item's build of its scene object: the checks that may end it before anything is
    // built (false, with its result in built), the parent to build first, and the rest.
    bool BeginSceneObject(bool force, bool& built);
    C_TItem* ParentToBuildFirst() const;
    bool EndSceneObject(bool force);
    // Whether a link line's target build waits for the outermost build (then queued).
    bool DeferLinkTarget() const;
    // Whether an item's scene object lies at or below this item's.
    bool IsOwnSceneDescendant(C_TSceneObject* object) const;
    // The shared fields of the full or change record; entries that do not fit their u16
    // length are left out, with an error line when log is true.
    S_TItemRecord RecordHeader() const;
    QList<QPair<quint16, QByteArray>> FullEntries(bool log) const;
    QList<QByteArray> FullMembers(bool log) const;
    bool ChangeMemberWritten(const C_TItem* member) const;
    // The reload of properties 5 and 6 and the highlight image (local change and remote
    // replacement): the warnings begin with the path, the operation's name.
    bool ReloadResource(const QString& path);
    bool ApplyHighlight(const QString& path);
    // The image or stream of the resource into the scene object (the reload's common part).
    bool LoadSpriteImage(C_TResource* resource);
    bool LoadStream(C_TResource* resource);
    // The font resource the item names, or null with its warning; building also needs the
    // font itself.
    const C_TResourceFont* FindFont(bool building) const;
    // The font of property 15 onto the text sprite; building logs a missing font apart from
    // a resource of another type.
    bool ApplyFont(bool building);
    void ApplyMargins();
    void ApplySize();
    void ApplyColor();
    void ApplyHighlightColor();
    void ApplyTextAlign();
    void ApplyWordWrap();
    // Property 42: (line count, first line) to the text object's window of lines.
    void ApplyTextRange();
    void ApplyTextStyle(quint16 id);
    void ApplyStabilinePoints();
    void ApplyLinkTarget(bool buildTarget);
    // Integer view of a property element of any numeric type; false when absent.
    bool ReadInt(quint16 id, int index, qint32& out) const;
    bool ReadFloat(quint16 id, int index, float& out) const;
    bool ReadBool(quint16 id, int index, bool& out) const;

    quint8 m_type = 0;
    quint32 m_id;
    quint8 m_zone = zoneDefault;
    quint32 m_parentID = 0;
    QList<quint32> m_children;
    quint64 m_owner = 0;
    QMap<quint16, C_TProperty*> m_globalProperties;  // owned
    QMap<quint16, C_TProperty*> m_localProperties;   // owned
    QString m_className;
    QString m_name;
    C_TItem* m_memberOf = nullptr;  // not owned
    QMap<quint32, C_TItem*> m_members;  // owned
    QHash<QString, quint32> m_memberNames;
    QList<quint64> m_lockers;
    quint32 m_checkCode = 0;
    bool m_modified = true;
    mutable bool m_allMembersChanged = true;
    mutable QList<quint16> m_changedPropertyIDs;  // emptied by the change record
    bool m_releaseStarted = false;
    QList<quint64> m_flagWords;
    bool m_flagsChanged = true;
    C_TSceneObject* m_sceneObject = nullptr;  // not owned
    bool m_resourceReady = false;
    C_OLKSynchObject* m_synchObject = nullptr;  // the attached one of m_boundObjects
    QList<C_OLKSynchObject*> m_boundObjects;    // owned
    quint8 m_resourceState = 0;
    QString m_clickCallback;
    C_TItemManager* m_manager;  // not owned
    bool m_pendingAcquire = false;
    bool m_discarded = false;
};
