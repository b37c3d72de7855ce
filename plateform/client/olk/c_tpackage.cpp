#include "c_tpackage.h"

#include "c_tplaceholderjournal.h"

C_TPackage::C_TPackage(const QString& name)
    : m_name(name)
{
}

// Recorded before the bridge's own destruction.
C_TPackage::~C_TPackage()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TPackage::~C_TPackage"));
}

bool C_TPackage::AreItemForAllLocked()
{
    const bool locked = m_itemsLockedArmed;
    m_itemsLockedArmed = false;
    return locked;
}

void C_TPackage::Start()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TPackage::Start"));
}
