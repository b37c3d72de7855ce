#pragma once
#include "c_olkstringlist.h"
#include "c_olksynchobjectmapbool.h"
#include "c_olksynchobjectmapfloat.h"
#include "c_olksynchobjectmaplong.h"
#include "c_olksynchobjectmapobject.h"
#include "c_olksynchobjectmapsprite.h"
#include "c_olksynchobjectmapspline.h"
#include "c_olksynchobjectmapspritestream.h"
#include "c_olksynchobjectmapstring.h"
#include "c_olksynchobjectmaptext.h"
#include "c_olkulong32list.h"
#include "c_titem.h"
#include "i_olk.h"
#include "slb_typeid.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>

class C_OLKSynchObjectHybridList;
class C_TItem;
class C_TScene;
struct lua_State;
namespace OLK {
class ClassInfo;
class HybridBase;
class LuaCallBase;
}  // namespace OLK

// Whether the object's script class defines a method of that name, as the kit's hybrid
// lookup finds it; the method is not called and the object's method cache is left alone.
// False for a null object. The Lua stack is left as it was.
bool HybridHasMethod(OLK::HybridBase* hybrid, QString name);

// The native side of one item's script object: a thin wrapper that reads and writes the
// item, asks the room server for it and places it. It holds the item, fourteen views of its
// named values and members, and the acquire tag of the script's last Acquire. The item owns
// the object and deletes it; the destructor leaves the item alone. Every script class of a
// table item (the hybrids) derives from it. GUI thread only.
class C_OLKSynchObject : public I_OLK
{
public:
    // Property ids of the named values (Overview of the item's properties).
    enum : quint16 {
        kNamedLongs = 302,
        kNamedFloats = 303,
        kNamedStrings = 304,
        kNamedBools = 305,
        kNamedObjects = 306,
        kIdList = 400,
        kLongValues = 5096,
        kFloatValues = 9192,
        kBoolValues = 13288,
        kStringValues = 17384,
        kObjectValues = 21480,
    };
    // Names one list can hold: the value ranges of the kinds never overlap.
    static constexpr int kMaxNamed = 4096;
    static constexpr int kCreateAttempts = 1000;

    // A new script object for an item that has none, made by the scripts' own constructor of
    // the item's class, so that every client's scripts see the same class; null (with its
    // log line) when the class cannot be made, and null without a line when no package runs.
    static C_OLKSynchObject* CreateSynchObject(C_TItem* item);
    // The object's own acquire tag, or when 0 that of the nearest owner up its member-of
    // chain; 0 for none. An owner met twice ends the walk.
    static int GetAcquireTag(C_OLKSynchObject* object);
    // Registers "SynchObject" and the nine view classes in the running state's kit.
    static void RegisterScriptClass();

    // Without item: the kit's value classes hold such objects.
    C_OLKSynchObject();
    // Binds the existing item of that id (a missing one is the item manager's warning, and the
    // object stays without item: its script state owns it); id 0 makes a new item, shared when
    // global.
    C_OLKSynchObject(quint32 id, bool global);
    ~C_OLKSynchObject() override;
    C_OLKSynchObject(const C_OLKSynchObject&) = delete;
    C_OLKSynchObject& operator=(const C_OLKSynchObject&) = delete;
    // Scripts make the objects in the binding kit's blocks and the item deletes them: every
    // object lives in such a block, however it was made.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // ---- identity, ownership, events
    virtual void SetClass(const QString& name) const;
    virtual QString GetClass() const;
    virtual QString GetOwner() const;
    virtual bool SetMemberOf(C_OLKSynchObject* container);
    virtual C_OLKSynchObject* GetMemberOf();
    virtual bool IsCurrentUserOwner();
    // 3355443 to 406008602, or 1024.
    virtual bool IsGlobal() const;
    virtual quint32 GetID() const;
    virtual void SetID(quint32 id);
    virtual quint8 GetZone() const;
    virtual void SetZone(quint8 zone);
    // The event manager copies pointer events of that type over other items to this item.
    virtual void RegisterEvent(int type);
    virtual void UnregisterEvent(int type);
    virtual void SetULong32List(C_OLKULong32List list);
    virtual C_OLKULong32List GetULong32List();
    // Stores the tag and asks for the item: a shared item through the room server, any other
    // item taken at once for the local user, with OnAcquire queued.
    virtual void Acquire(int tag);
    virtual void Release();
    virtual void ReleaseAll();
    virtual void Lock();
    virtual void Unlock();

    // ---- placement (c_olksceneobject.cpp)
    virtual C_OLKSynchObject* GetParent() const;
    virtual void SetParent(C_OLKSynchObject* object);
    virtual bool HasChildren();
    virtual C_OLKSynchObjectHybridList GetChildren();
    virtual C_TScene* GetScene() const;
    virtual void SetScene(C_TScene* scene);
    // Pointer 1 to 9; the event manager's slot logic does the rest.
    virtual void StartDrag(float x, float y, int pointer);
    virtual void SetOrigin(int x, int y);
    virtual void SetPos(float x, float y, float z);
    virtual void SetX(float v);
    virtual void SetY(float v);
    virtual void SetZ(float v);
    virtual float GetX();
    virtual float GetY();
    virtual float GetZ();
    virtual void SetAngle(float a);
    virtual float GetAngle();
    virtual void SetScaleX(float v);
    virtual float GetScaleX();
    virtual void SetScaleY(float v);
    virtual float GetScaleY();
    virtual void SetSize(float width, float height);
    virtual void SetWidth(float v);
    virtual float GetWidth();
    virtual void SetHeight(float v);
    virtual float GetHeight();
    virtual void SetDock(int code);
    virtual int GetMarginLeft();
    virtual int GetMarginRight();
    virtual int GetMarginTop();
    virtual int GetMarginBottom();
    virtual void SetMarginLeft(int v);
    virtual void SetMarginRight(int v);
    virtual void SetMarginTop(int v);
    virtual void SetMarginBottom(int v);
    virtual void SetMargin(int left, int right, int top, int bottom);
    virtual int GetDock();
    virtual void SetBBox(QRect* rectangle);
    // An empty rectangle, a value of the caller's: a script that asks every frame leaks nothing.
    virtual QRect GetBBox();
    virtual bool FitInsideScreen(int margin);

    // ---- names and classes
    // The item's type name: the native script class of the item.
    virtual QString GetCppClass() const;
    virtual void SetCppClass(const QString& name);
    virtual C_TItem* GetItem() const { return m_item; }
    virtual C_OLKStringList GetMemberObjectsName();
    virtual QStringList GetMemberLongsName();
    virtual QStringList GetMemberFloatsName();
    virtual QStringList GetMemberBoolsName();
    virtual QStringList GetMemberStringsName();
    virtual QStringList GetRefObjectsName();

    // ---- references and members by name
    virtual void SetSynchObject(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetSynchObject(const QString& name);
    virtual void SetReferenceSprite(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetReferenceSprite(const QString& name);
    virtual void SetReferenceSpriteStream(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetReferenceSpriteStream(const QString& name);
    virtual void SetReferenceSpline(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetReferenceSpline(const QString& name);
    virtual void SetReferenceText(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetReferenceText(const QString& name);
    virtual void SetSynchMemberObject(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetSynchMemberObject(const QString& name);
    virtual void SetSynchMemberSprite(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetSynchMemberSprite(const QString& name);
    virtual void SetSynchMemberSpriteStream(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetSynchMemberSpriteStream(const QString& name);
    virtual void SetSynchMemberSpline(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetSynchMemberSpline(const QString& name);
    virtual void SetSynchMemberText(const QString& name, C_OLKSynchObject* object);
    virtual C_OLKSynchObject* GetSynchMemberText(const QString& name);

    // ---- named values
    virtual bool MemberLongExists(const QString& name);
    virtual bool MemberBoolExists(const QString& name);
    virtual bool MemberStringExists(const QString& name);
    virtual bool MemberFloatExists(const QString& name);
    virtual void SetSynchLong(const QString& name, int value);
    virtual int GetSynchLong(const QString& name);
    virtual void SetSynchFloat(const QString& name, float value);
    virtual float GetSynchFloat(const QString& name);
    virtual void SetSynchBool(const QString& name, bool value);
    virtual bool GetSynchBool(const QString& name);
    virtual void SetSynchString(const QString& name, const QString& value);
    virtual QString GetSynchString(const QString& name);

    // ---- the same object, which the binding presents under another class: only an object of
    // that class, or one whose item is of that class's type; null for any other.
    virtual C_OLKSynchObject* ToSprite() { return AsClass("Sprite"); }
    virtual C_OLKSynchObject* ToLinkLine() { return AsClass("Linkline"); }
    virtual C_OLKSynchObject* ToSpline() { return AsClass("Spline"); }
    virtual C_OLKSynchObject* ToLine() { return AsClass("Stabiline"); }
    virtual C_OLKSynchObject* ToText() { return AsClass("Text"); }
    virtual C_OLKSynchObject* ToLayer() { return AsClass("Layer"); }
    virtual C_OLKSynchObject* ToSpriteStream() { return AsClass("SpriteStream"); }

    // ---- the hooks every script class has: each calls the script method of its name
    // without arguments and answers its result. Declared here so that they reach the
    // object's own class whatever class a script value presents it under.
    virtual bool OnCreate() = 0;
    virtual bool OnDelete() = 0;
    virtual bool BeforeRelease() = 0;
    virtual bool OnUpdate() = 0;
    virtual bool OnReleased() = 0;
    virtual bool OnUnlock() = 0;

    // ---- flags
    void SetFocus(bool on) { WriteFlag(C_TItem::FLAG_FOCUS, on); }
    bool GetFocus() { return ReadFlag(C_TItem::FLAG_FOCUS); }
    void SetMove(bool on) { WriteFlag(C_TItem::FLAG_MOVE, on); }
    bool GetMove() { return ReadFlag(C_TItem::FLAG_MOVE); }
    void SetContainer(bool on) { WriteFlag(C_TItem::FLAG_CONTAINER, on); }
    bool GetContainer() { return ReadFlag(C_TItem::FLAG_CONTAINER); }
    void SetVisible(bool on) { WriteFlag(C_TItem::FLAG_HIDE, !on); }
    bool GetVisible() { return m_item && !ReadFlag(C_TItem::FLAG_HIDE); }
    void SetEnable(bool on) { WriteFlag(C_TItem::FLAG_DISABLE, !on); }
    bool GetEnable() { return m_item && !ReadFlag(C_TItem::FLAG_DISABLE); }
    void SetReleaseOnTop(bool on) { WriteFlag(C_TItem::FLAG_RELEASE_ON_TOP, on); }
    bool GetReleaseOnTop() { return ReadFlag(C_TItem::FLAG_RELEASE_ON_TOP); }
    void SetLinkable(bool on) { WriteFlag(C_TItem::FLAG_LINKABLE, on); }
    bool GetLinkable() { return ReadFlag(C_TItem::FLAG_LINKABLE); }
    void SetNoScaleRender(bool on) { WriteFlag(C_TItem::FLAG_NO_SCALE_RENDER, on); }
    bool GetNoScaleRender() { return ReadFlag(C_TItem::FLAG_NO_SCALE_RENDER); }
    void SetKeepOwnership(bool on) { WriteFlag(C_TItem::FLAG_KEEP_OWNERSHIP, on); }
    bool GetKeepOwnership() { return ReadFlag(C_TItem::FLAG_KEEP_OWNERSHIP); }
    void SetShadow(bool on) { WriteFlag(C_TItem::FLAG_SHADOW, on); }
    bool GetShadow() { return ReadFlag(C_TItem::FLAG_SHADOW); }
    void SetSaveable(bool on) { WriteFlag(C_TItem::FLAG_NOT_SAVEABLE, !on); }
    bool GetSaveable() { return m_item && !ReadFlag(C_TItem::FLAG_NOT_SAVEABLE); }
    void SetNoRotationRender(bool on) { WriteFlag(C_TItem::FLAG_NO_ROTATE_RENDER, on); }
    bool GetNoRotationRender() { return ReadFlag(C_TItem::FLAG_NO_ROTATE_RENDER); }
    void SetLinkTarget(bool on) { WriteFlag(C_TItem::FLAG_LINK_TARGET, on); }
    bool GetLinkTarget() { return ReadFlag(C_TItem::FLAG_LINK_TARGET); }
    void SetPinned(bool on) { WriteFlag(C_TItem::FLAG_PINNED, on); }
    bool GetPinned() { return ReadFlag(C_TItem::FLAG_PINNED); }
    void SetFlag(int flag, bool on) { WriteFlag(quint16(flag), on); }
    bool GetFlag(int flag) { return ReadFlag(quint16(flag)); }

    // ---- placement that is not virtual
    // Moves the object to the top level of its scene and runs its scene object's drop.
    void DropIt();
    // Sends the object's scene camera and the first scene's camera onto the object.
    void CenterCamera(float zoom, bool fit);

    // ---- the views
    C_OLKSynchObjectMapObject& GetMemberObjects() { return m_memberObjects; }
    C_OLKSynchObjectMapObject& GetRefObjects() { return m_refObjects; }
    C_OLKSynchObjectMapSprite& GetMemberSprites() { return m_memberSprites; }
    C_OLKSynchObjectMapSprite& GetRefSprites() { return m_refSprites; }
    C_OLKSynchObjectMapSpriteStream& GetMemberSpriteStreams() { return m_memberSpriteStreams; }
    C_OLKSynchObjectMapSpriteStream& GetRefSpriteStreams() { return m_refSpriteStreams; }
    C_OLKSynchObjectMapSpline& GetMemberSplines() { return m_memberSplines; }
    C_OLKSynchObjectMapSpline& GetRefSplines() { return m_refSplines; }
    C_OLKSynchObjectMapText& GetMemberTexts() { return m_memberTexts; }
    C_OLKSynchObjectMapText& GetRefTexts() { return m_refTexts; }
    C_OLKSynchObjectMapLong& GetMemberLongs() { return m_namedLongs; }
    C_OLKSynchObjectMapBool& GetMemberBools() { return m_namedBools; }
    C_OLKSynchObjectMapFloat& GetMemberFloats() { return m_namedFloats; }
    C_OLKSynchObjectMapString& GetMemberStrings() { return m_namedStrings; }

    // The index of the name in the name list (302 to 306), the name appended when new; -1 when
    // it cannot be stored.
    int GetSynchPropertyIdx(const QString& name, quint16 list);

    // ---- native side
    // The hybrid part that scripts extend; every script class has one.
    virtual OLK::HybridBase* GetHybridBase() = 0;
    // The script class the object really is ("SynchObject", "Sprite" ...), whatever its item's
    // type name says; empty before the class is registered.
    virtual QLatin1String GetNativeClass() const = 0;
    // Pushes the object under the class `presented`, keeping its own class for every
    // conversion: a method of a class it does not have then finds no object. False with the
    // kit's error message on the stack.
    static bool PushAs(lua_State* L, C_OLKSynchObject* object, OLK::ClassInfo* presented);
    int GetOwnAcquireTag() const { return m_acquireTag; }
    void ClearAcquireTag() { m_acquireTag = 0; }
    // The loader's check of a saved item: the script's "OnMigrate" with the file's version,
    // the object presented as a "SynchObject"; true when the method answered true.
    virtual bool CallOnMigrate(const QString& version) = 0;

protected:
    // The object as its own hybrid class, for the kit's records.
    virtual void* GetOwnPointer() = 0;
    // Calls the prepared script method with the object presented as a "SynchObject" and the
    // text; the method's truth, or true when it raised.
    static bool CallPresented(OLK::LuaCallBase* call, C_OLKSynchObject* self, const QString& text);

private:
    C_OLKSynchObject* AsClass(const char* cppClass);
    void WriteFlag(quint16 flag, bool on);
    bool ReadFlag(quint16 flag) const;
    // The index of a name already in the list, below kMaxNamed; -1 otherwise.
    int FindNamed(const QString& name, quint16 list) const;
    QStringList Names(quint16 list) const;
    // The property of that id, made shared with one element of that type when missing; null
    // when refused.
    class C_TProperty* ValueProperty(quint16 id, qint32 type);
    // The value property of a name for a getter: null without a log when the name is unknown,
    // null after the getter's line when the value is missing.
    class C_TProperty* NamedValue(const QString& name, quint16 list, quint16 base, const char* getter) const;
    // A typed getter's class check: the object when its class is `cppClass`, else null after
    // the getter's line ("... object <name> is not a <noun>.").
    static C_OLKSynchObject* OfClass(C_OLKSynchObject* object, const char* cppClass, const char* getter,
                                     const QString& name, const char* noun);
    // The item's script object, made on demand.
    static C_OLKSynchObject* ObjectOf(C_TItem* item);
    float PositionElement(int index) const;
    void SetPositionElement(int index, float value);
    int MarginElement(int index) const;
    void SetMarginElement(int index, int value);
    void SetSizeElement(int index, float value);
    class C_TSceneObject* MadeSceneObject();

    C_TItem* m_item = nullptr;  // not owned; set once by the constructor
    C_OLKSynchObjectMapObject m_memberObjects{this, false};
    C_OLKSynchObjectMapObject m_refObjects{this, true};
    C_OLKSynchObjectMapSprite m_memberSprites{this, false};
    C_OLKSynchObjectMapSprite m_refSprites{this, true};
    C_OLKSynchObjectMapSpriteStream m_memberSpriteStreams{this, false};
    C_OLKSynchObjectMapSpriteStream m_refSpriteStreams{this, true};
    C_OLKSynchObjectMapSpline m_memberSplines{this, false};
    C_OLKSynchObjectMapSpline m_refSplines{this, true};
    C_OLKSynchObjectMapText m_memberTexts{this, false};
    C_OLKSynchObjectMapText m_refTexts{this, true};
    C_OLKSynchObjectMapLong m_namedLongs{this};
    C_OLKSynchObjectMapBool m_namedBools{this};
    C_OLKSynchObjectMapFloat m_namedFloats{this};
    C_OLKSynchObjectMapString m_namedStrings{this};
    int m_acquireTag = 0;
};
OLK_TYPE_NAME(C_OLKSynchObject, "class C_OLKSynchObject")
