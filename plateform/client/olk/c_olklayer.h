#pragma once
#include "c_olksynchobject.h"

// The script object of a layer item (type 10): a synchronised object that groups other items
// and draws nothing. All it adds is the type of a new item.
class C_OLKLayer : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item of type 10; any other id binds the existing item.
    C_OLKLayer(quint32 id, bool global);
    // The script class "Layer", once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKLayer, "class C_OLKLayer")
