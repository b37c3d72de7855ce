#pragma once
#include "slb_table.h"

namespace OLK {
class ClassInfo;
class InternalHybridSubclass;
}  // namespace OLK
OLK_TYPE_NAME(OLK::InternalHybridSubclass, "class OLK::InternalHybridSubclass")

namespace OLK {
// A script subclass of a hybrid class (`OLK.Sprite.MySprite`): its methods live in its
// member cache; calling it constructs through the parent class and attaches the object.
class InternalHybridSubclass : public Table
{
public:
    explicit InternalHybridSubclass(ClassInfo* parent);
    ~InternalHybridSubclass() override;

    ClassInfo* getParent() const { return m_parent.get(); }

    TypeID typeId() const override;
    Object* castTo(const TypeID& type) override;
    int newIndex(lua_State* L) override;
    int call(lua_State* L) override;

private:
    ref_ptr<ClassInfo> m_parent;
};
}  // namespace OLK
