#include "c_olksynchobjectmapobject.h"

#include "c_olksynchobject.h"
#include "c_titem.h"
#include "c_titemmanager.h"

C_OLKSynchObject* C_OLKSynchObjectMapObject::Get(const C_OLKSynchObject* object, const QString& name)
{
    if (!object || !object->GetItem()) return nullptr;
    const quint32 id = object->m_namedObjects.value(name);
    C_TItemManager* items = object->GetItem()->GetManager();
    // A silent look-up: a name whose item has gone is no error.
    if (id == 0 || !items || !items->ItemExists(id)) return nullptr;
    C_TItem* item = items->GetTableItem(id);
    return item ? item->GetSynchObject(true) : nullptr;
}
