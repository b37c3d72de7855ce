#include "c_olktext.h"

#include "c_olksynchobject.h"
#include "c_titem.h"
#include "c_tproperty.h"

QString C_OLKText::GetText(const C_OLKSynchObject* object)
{
    const C_TItem* item = object ? object->GetItem() : nullptr;
    const C_TProperty* value = item ? item->FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE) : nullptr;
    QString text;
    if (!value || value->GetSize() < 1 || !value->GetString(0, text)) return QString();
    return text;
}
