/*
 * Passes reads and writes of named whole numbers to the owner; without one, reads give 0.
 */
#include "c_olksynchobjectmaplong.h"

#include "c_olksynchobject.h"

int C_OLKSynchObjectMapLong::Get(const char* name)
{
    return m_owner ? m_owner->GetSynchLong(QString::fromUtf8(name ? name : "")) : 0;
}

void C_OLKSynchObjectMapLong::Set(const char* name, int value)
{
    if (m_owner) m_owner->SetSynchLong(QString::fromUtf8(name ? name : ""), value);
}
