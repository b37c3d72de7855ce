// The scripts' handle on the item history: recording, undo and redo through the real item
// manager, the try-changes they send on the logical channel, and the announcements (events
// 102 to 104, window message 81).
#include "c_olkhistory.h"
#include "c_titemhistory.h"
#include "c_trecordingadmingui.h"
#include "c_tsynchobjectworld.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "tguimessagecodes.h"

namespace {
constexpr quint32 kA = 3355443;
constexpr quint32 kB = 3355444;
constexpr quint32 kC = 3355445;

QByteArray Object(quint32 id)
{
    return "T_Item_" + QByteArray::number(id);
}
}  // namespace

class ScriptHistory : public C_TSynchObjectWorld
{
protected:
    void SetUp() override
    {
        C_TSynchObjectWorld::SetUp();
        if (HasFatalFailure()) return;
        m_main->AttachGUI(&m_gui);
        MakeScenes();
        for (quint32 id : {kA, kB, kC}) ScriptItem(id, 1, QStringLiteral("Counter"));
        ASSERT_EQ(Run("h = OLK.History()"), QString());
        TakeEvents();
        TakeSent();
        m_gui.m_calls.clear();
        Log();
    }
    void TearDown() override
    {
        m_main->DetachGUI(&m_gui);
        C_TSynchObjectWorld::TearDown();
    }

    // "undo redo" of every OnHistoryChanged posted since the last call, then "U<id>" or
    // "R<id>" for OnUndo and OnRedo, in order.
    QStringList TakeAnnouncements()
    {
        QStringList out;
        for (const TEvent& e : TakeEvents()) {
            if (e.m_type == TScriptEvent::OnHistoryChanged) out << QStringLiteral("%1 %2").arg(int(bool(e.m_flag))).arg(int(bool(e.m_flag2)));
            if (e.m_type == TScriptEvent::OnUndo) out << QStringLiteral("U%1").arg(e.m_value);
            if (e.m_type == TScriptEvent::OnRedo) out << QStringLiteral("R%1").arg(e.m_value);
        }
        return out;
    }
    // The values of the window's message 81 since the last call.
    QList<qint64> TakeStates()
    {
        QList<qint64> values;
        for (const auto& call : m_gui.Messages(TGuiMessage::CORE_UNDO_REDO_STATE)) values << call.value;
        m_gui.m_calls.clear();
        return values;
    }
    // The item ids of the try-changes sent on the logical channel since the last call.
    QList<quint32> TakeTryChanges()
    {
        QList<quint32> ids;
        for (const S_TMessage* m : m_channel.Channel().m_sent)
            if (m->GetType() == S_TAskTryChangeItem::kType) ids << static_cast<const S_TAskUpdateItem*>(m)->m_itemID;
        m_channel.Channel().ClearSent();
        return ids;
    }

    C_TRecordingAdminGUI m_gui;
};

TEST_F(ScriptHistory, AFreshHistoryHasNothingToUndoOrRedo)
{
    EXPECT_EQ(Eval("tostring(h:CanUndo()) .. tostring(h:CanRedo()) .. tostring(h:Undo()) .. tostring(h:Redo())"), "falsefalsefalsefalse");
    EXPECT_TRUE(TakeAnnouncements().isEmpty());
    EXPECT_TRUE(TakeStates().isEmpty());
    EXPECT_TRUE(TakeTryChanges().isEmpty());
    // Every handle reaches the same history.
    EXPECT_EQ(Eval("not rawequal(OLK.History(), h) and OLK.History():CanUndo() == h:CanUndo()"), "true");
}

TEST_F(ScriptHistory, AChangeIsRecordedUndoneAndRedoneForEveryone)
{
    const QByteArray a = Object(kA);
    ASSERT_EQ(Run("h:StartChangeObject(" + a + ")"), QString());
    Longs(m_manager->GetTableItem(kA), C_OLKSynchObject::kLongValues, {7});
    ASSERT_EQ(Run("h:EndChangeObject(" + a + ")"), QString());
    EXPECT_EQ(TakeAnnouncements(), (QStringList{"1 0", "1 0"}));
    EXPECT_EQ(TakeStates().last(), 1);
    EXPECT_TRUE(TakeTryChanges().isEmpty()) << "recording sends nothing";

    EXPECT_EQ(Eval("h:Undo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kA});
    EXPECT_EQ(TakeAnnouncements(), (QStringList{"0 1", QStringLiteral("U%1").arg(kA)}));
    EXPECT_EQ(TakeStates(), QList<qint64>{2});
    EXPECT_EQ(Eval("tostring(h:CanUndo()) .. tostring(h:CanRedo())"), "falsetrue");

    EXPECT_EQ(Eval("h:Redo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kA});
    EXPECT_EQ(TakeAnnouncements(), (QStringList{"1 0", QStringLiteral("R%1").arg(kA)}));
    EXPECT_EQ(TakeStates(), QList<qint64>{1});
    EXPECT_EQ(Eval("h:Redo()"), "false");
}

TEST_F(ScriptHistory, TheRingKeepsOneStepAndANewActionDropsTheRedo)
{
    const QByteArray a = Object(kA), b = Object(kB), c = Object(kC);
    ASSERT_EQ(Run("h:StartChangeObject(" + a + "); h:EndChangeObject(" + a + ");"
                  "h:StartChangeObject(" + b + "); h:EndChangeObject(" + b + ")"),
              QString());
    EXPECT_EQ(Eval("h:Undo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kB});
    EXPECT_EQ(Eval("h:CanUndo()"), "false");
    EXPECT_EQ(Eval("h:Undo()"), "false");
    // A new action after the undo: nothing to redo any more.
    ASSERT_EQ(Run("h:StartChangeObject(" + c + "); h:EndChangeObject(" + c + ")"), QString());
    EXPECT_EQ(Eval("tostring(h:CanUndo()) .. tostring(h:CanRedo())"), "truefalse");
    EXPECT_EQ(Eval("h:Undo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kC});
}

TEST_F(ScriptHistory, AStartedChangeCountsUntilItEndsAndSurvivesClear)
{
    const QByteArray a = Object(kA);
    ASSERT_EQ(Run("h:StartChangeObject(" + a + ")"), QString());
    EXPECT_EQ(Eval("h:CanUndo()"), "true");
    ASSERT_EQ(Run("h:StartChangeObject(nil)"), QString());
    EXPECT_EQ(Eval("h:CanUndo()"), "false");

    ASSERT_EQ(Run("h:StartChangeObject(" + a + "); h:EndChangeObject(nil)"), QString());
    EXPECT_EQ(Eval("h:CanUndo()"), "false");
    EXPECT_TRUE(TakeAnnouncements().isEmpty());

    ASSERT_EQ(Run("h:StartChangeObject(" + a + "); h:Clear()"), QString());
    EXPECT_EQ(TakeAnnouncements(), QStringList{"1 0"}) << "the started change can still be undone";
    EXPECT_EQ(Eval("h:CanUndo()"), "true");
    // Undo closes the started change and undoes it in one call.
    EXPECT_EQ(Eval("h:Undo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kA});
}

TEST_F(ScriptHistory, ADeletionParksTheItemAndAClearMakesItFinal)
{
    const QByteArray a = Object(kA);
    ASSERT_EQ(Run("h:DeleteObject(" + a + ")"), QString());
    C_TItem* item = m_manager->GetTableItem(kA);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetParentID(), quint32(C_TItem::ItemHiddenParent));
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kA});
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 C_TItemHistory::DeleteItem id %1").arg(kA)));
    EXPECT_EQ(Eval("h:Undo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kA}) << "the state before the deletion goes to the room";

    // Deleted again and cleared without undo: removed for good.
    ASSERT_EQ(Run("h:Redo()"), QString());
    TakeTryChanges();
    TakeEvents();
    ASSERT_EQ(Run("h:Clear()"), QString());
    EXPECT_FALSE(m_manager->ItemExists(kA));
    EXPECT_TRUE(m_channel.Channel().SentTypes().contains(S_TAskRemoveItem::kType));
}

TEST_F(ScriptHistory, ValuesThatAreNoObjectRecordNothing)
{
    // A creation is recorded; these are not.
    for (const char* call : {"h:NewObject(5)", "h:NewObject(nil)", "h:DeleteObject({})", "h:DeleteObject(OLK.Color(1, 2, 3, 4))",
                             "h:StartChangeObject('x')", "h:NewObject(OLK.RoomItem())"}) {
        EXPECT_EQ(Run(call), QString()) << call;
        EXPECT_TRUE(TakeAnnouncements().isEmpty()) << call;
        EXPECT_EQ(Eval("h:CanUndo()"), "false") << call;
    }
    EXPECT_TRUE(TakeTryChanges().isEmpty());
    // A class table is the kit's conversion error.
    EXPECT_EQ(Run("h:EndChangeObject(OLK.History)"), "test:1: Expected object of type OLK::TypeID<class C_OLKSynchObject>::Name at #2");

    // An object whose item is gone counts as none.
    ASSERT_EQ(Run("stale = " + Object(kB)), QString());
    ASSERT_TRUE(m_manager->DeleteItem(kB));
    EXPECT_FALSE(m_manager->ItemExists(kB));
    TakeEvents();
    TakeSent();
    EXPECT_EQ(Run("h:DeleteObject(stale)"), QString());
    EXPECT_EQ(Eval("h:CanUndo()"), "false");
    EXPECT_EQ(Run("h:NewObject(stale)"), QString());
    EXPECT_EQ(Eval("h:CanUndo()"), "false");
    EXPECT_EQ(Run("h:StartChangeObject(stale)"), QString());
    EXPECT_EQ(Eval("h:CanUndo()"), "false");
    EXPECT_TRUE(TakeAnnouncements().isEmpty());
    EXPECT_TRUE(TakeTryChanges().isEmpty());

    // Nothing was started: the first announcement of the creation has nothing to undo yet.
    ASSERT_EQ(Run("h:NewObject(" + Object(kC) + ")"), QString());
    EXPECT_EQ(TakeAnnouncements(), (QStringList{"0 0", "1 0"}));
    EXPECT_EQ(Eval("h:Undo()"), "true");
    EXPECT_EQ(TakeTryChanges(), QList<quint32>{kC});
}
