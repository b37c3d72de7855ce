/*
 * Both calls forward to the owning object; with no owner a read gives an empty string and a write
 * is dropped.
 */
#include "c_olksynchobjectmapstring.h"

#include "c_olksynchobject.h"

QString C_OLKSynchObjectMapString::Get(const char* name)
{
    return m_owner ? m_owner->GetSynchString(QString::fromUtf8(name ? name : "")) : QString();
}

void C_OLKSynchObjectMapString::Set(const char* name, const QString& value)
{
    if (m_owner) m_owner->SetSynchString(QString::fromUtf8(name ? name : ""), value);
}
