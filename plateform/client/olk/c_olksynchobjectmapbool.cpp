/*
 * The view holds no values itself: reads and writes go to its owner, and without one reads give
 * false.
 */
#include "c_olksynchobjectmapbool.h"

#include "c_olksynchobject.h"

bool C_OLKSynchObjectMapBool::Get(const char* name)
{
    return m_owner ? m_owner->GetSynchBool(QString::fromUtf8(name ? name : "")) : false;
}

void C_OLKSynchObjectMapBool::Set(const char* name, bool value)
{
    if (m_owner) m_owner->SetSynchBool(QString::fromUtf8(name ? name : ""), value);
}
