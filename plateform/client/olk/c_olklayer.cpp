/*
 * Gives a newly made item the layer type and leaves the script registration to the hybrid class.
 */
#include "c_olklayer.h"

#include "c_olklayerhybrid.h"

C_OLKLayer::C_OLKLayer(quint32 id, bool global) : C_OLKSynchObject(id, global)
{
    // The item check covers a creation that yielded no item.
    if (id == 0 && GetItem()) GetItem()->SetType(C_TItem::TypeLayer);
}

void C_OLKLayer::RegisterScriptClass()
{
    C_OLKLayerHybrid::RegisterScriptClass();
}
