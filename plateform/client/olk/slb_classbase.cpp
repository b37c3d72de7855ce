/*
 * Resolves a type to its class description through the Manager and stores members in it under
 * paths, telling the Manager which types a function member uses.
 */
#include "slb_classbase.h"

#include "slb_classinfo.h"
#include "slb_funccall.h"

OLK::ClassBase::ClassBase(const TypeID& type)
    : m_manager(Manager::getInstance()), m_class(m_manager ? m_manager->findOrCreateClass(type) : nullptr)
{
}

OLK::ClassBase& OLK::ClassBase::set(const char* name, Object* member)
{
    // A null Manager also gives a null class, so m_manager can be used below.
    if (!m_class) return *this;
    // Held while it is stored, so a member that nobody takes is freed.
    ref_ptr<Object> keep(member);
    if (member) {
        if (FuncCall* function = static_cast<FuncCall*>(member->castTo(TypeID::of<FuncCall>()))) {
            m_manager->noteType(function->resultType());
            for (const FuncCall::S_Argument& argument : function->arguments()) m_manager->noteType(argument.type);
        }
    }
    auto [table, key] = m_class->resolvePath(String(name ? name : ""), true);
    if (table) table->setEntry(key, member);
    return *this;
}
