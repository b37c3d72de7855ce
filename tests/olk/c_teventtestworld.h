#pragma once
// The world the event tests deliver in: the item world (controller, item manager, renderer
// view, "Main" running from the test script bundle) with the scripts' notes: script methods
// call note(...) and the test reads the list back, one "name args" line per call.
#include "../items/c_titemworld.h"
#include "c_olksynchobject.h"
#include "c_teventmanager.h"
#include "c_tluabridge.h"
#include "c_tpackagescript.h"
#include "c_tscriptharness.h"  // PrintTo(QString)
#include "tscripteventtypes.h"

#include <lua.hpp>

class C_TEventTestWorld : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(State(), nullptr);
        ASSERT_EQ(PackageScript::InstallNotes(), QString());
    }

    static lua_State* State() { return PackageScript::State(); }
    // Runs a chunk in the package's state: empty, or the error text.
    static QString Run(const QByteArray& code) { return PackageScript::Run(code); }
    // tostring of an expression's value.
    static QString Eval(const QByteArray& expression) { return PackageScript::Eval(expression); }
    // The notes written since the last call.
    static QStringList TakeNotes() { return PackageScript::TakeNotes(); }

    // A live shared item of that type and script class, with its script object made.
    C_TItem* ScriptItem(quint32 id, quint8 type, const QString& className)
    {
        C_TItem* item = Make(id, type, 0, className);
        EXPECT_NE(item->GetSynchObject(true), nullptr) << id;
        return item;
    }
    static TEvent ItemEvent(int code, quint32 itemId)
    {
        TEvent event(code);
        event.m_itemId = itemId;
        return event;
    }
};
