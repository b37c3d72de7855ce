/*
 * The view holds no values itself: reads and writes go to its owner, and without one reads give 0.
 */
#include "c_olksynchobjectmapfloat.h"

#include "c_olksynchobject.h"

float C_OLKSynchObjectMapFloat::Get(const char* name)
{
    return m_owner ? m_owner->GetSynchFloat(QString::fromUtf8(name ? name : "")) : 0;
}

void C_OLKSynchObjectMapFloat::Set(const char* name, float value)
{
    if (m_owner) m_owner->SetSynchFloat(QString::fromUtf8(name ? name : ""), value);
}
