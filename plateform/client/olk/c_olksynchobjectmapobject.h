#pragma once
#include <QString>

class C_OLKSynchObject;

// The members and references of a script object, by the names its script gives them. The
// body is a stand-in until the script objects are built: an object names only what it was
// given by name (see C_OLKSynchObject).
class C_OLKSynchObjectMapObject
{
public:
    // The object's member or reference object of that name, made for its item when the item
    // has none yet; null for no object, an unknown name or an item that has gone.
    static C_OLKSynchObject* Get(const C_OLKSynchObject* object, const QString& name);
};
