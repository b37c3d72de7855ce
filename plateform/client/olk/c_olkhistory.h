#pragma once
#include "i_olk.h"
#include "slb_typeid.h"

class C_OLKSynchObject;
class C_TItemHistory;

// The script class "History": a handle on the item manager's undo and redo history, which
// native code drives too. Holds nothing; every handle reaches the same history, and a
// handle's end changes nothing in it. Scripts own the handles they make (NoCopy).
//
// An object argument that is not a synchronised object (nil, a table, one whose item is
// gone) counts as none. Without an item manager every call answers false or does nothing.
// GUI thread only.
class C_OLKHistory : public I_OLK
{
public:
    C_OLKHistory();
    ~C_OLKHistory() override;

    bool Undo();
    bool Redo();
    bool CanUndo();
    bool CanRedo();
    // With no object (or one without item) the started change is dropped.
    void StartChangeObject(C_OLKSynchObject* object);
    // Records the started change; with no object it is dropped unrecorded.
    void EndChangeObject(C_OLKSynchObject* object);
    void NewObject(C_OLKSynchObject* object);
    void DeleteObject(C_OLKSynchObject* object);
    void Clear();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    static C_TItemHistory* History();
};
OLK_TYPE_NAME(C_OLKHistory, "class C_OLKHistory")
