/*
 * Routes named reads and writes to the owner's references or to its members, as the flag given at
 * construction decides, so that one class serves both kinds of view.
 */
#include "c_olksynchobjectmapobject.h"

#include "c_olksynchobject.h"

C_OLKSynchObject* C_OLKSynchObjectMapObject::Get(const char* name)
{
    if (!m_owner) return nullptr;
    const QString text = QString::fromUtf8(name ? name : "");
    return m_reference ? m_owner->GetSynchObject(text) : m_owner->GetSynchMemberObject(text);
}

void C_OLKSynchObjectMapObject::Set(const char* name, C_OLKSynchObject* object)
{
    if (!m_owner) return;
    const QString text = QString::fromUtf8(name ? name : "");
    if (m_reference)
        m_owner->SetSynchObject(text, object);
    else
        m_owner->SetSynchMemberObject(text, object);
}
