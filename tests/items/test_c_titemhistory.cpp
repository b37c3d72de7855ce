// The item history's two-entry ring over a fake channel 0: what undo and redo send as
// try-changes, what the scripts and the GUI are told, and how deletions under the hidden
// parent become final.
#include "../synch/test_c_tclientsynchitem_world.h"

#include "c_teventmanagerprobe.h"
#include "c_titemhistory.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "s_tretremoveitem.h"
#include "s_trettrychangeitem.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

namespace {
constexpr quint32 kX = 3355443;
constexpr quint32 kY = 3355444;
constexpr quint32 kZ = 3355445;
constexpr qint32 kConnectionInTable = 8;

// Rebuilds an item from the bytes of a sent message, so that a test can ask it for id, mark and
// parent. It starts with no manager and id 0, so those answers come from the record. A record that
// cannot be read fails the test, but the item is still returned and is not null.
std::unique_ptr<C_TItem> ReadRecord(const QByteArray& record)
{
    auto item = std::make_unique<C_TItem>(nullptr, 0);
    EXPECT_TRUE(item->Deserialize(record));
    return item;
}
}  // namespace

class ItemHistory : public C_TExchangeWorld
{
protected:
    void SetUp() override
    {
        C_TExchangeWorld::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this return the
        // lines below would go on with a world that is not set up.
        if (HasFatalFailure()) return;
        // The scenes, so that only what the history moves under 99 is out of the scene.
        if (!m_manager->ItemExists(50)) MakeScenes();
        // This history belongs to the fixture and is a different object from the one
        // m_manager->GetHistory() returns; tests that need both address them separately.
        m_history = std::make_unique<C_TItemHistory>(m_manager);
        TakeEvents();
    }
    // Gives the item its parent and mark first and takes it for the local user last. SetMark
    // writes straight through FindProperty, so it relies on the mark property made here.
    C_TItem* Owned(quint32 id, const QString& mark, quint32 parent = 50)
    {
        C_TItem* item = Make(id, 1, 0, "Card");
        item->SetParentID(parent);
        Texts(item, kMarkProperty, {mark});
        item->TryAcquire(kLocal);
        return item;
    }
    static void SetMark(C_TItem* item, const QString& mark) { item->FindProperty(kMarkProperty)->SetString(0, mark); }
    // One recorded change of the item's mark.
    void Change(C_TItem* item, const QString& to)
    {
        // The begin has to come before the write: it keeps the old state, which undo sends, and
        // the end keeps the new one for redo. With A0 changed to A1, undo sends A0 and redo sends
        // A1.
        m_history->BeginChangeItem(item);
        SetMark(item, to);
        m_history->EndChangeItem(item);
    }
    // The try-changes sent since the last call, read back.
    std::vector<std::unique_ptr<C_TItem>> TakeTryChanges()
    {
        std::vector<std::unique_ptr<C_TItem>> out;
        for (S_TMessage* m : Sent(S_TAskTryChangeItem::kType))
            out.push_back(ReadRecord(static_cast<S_TAskUpdateItem*>(m)->m_buff));
        // The records are already parsed into items of their own at this point. ClearSent drops
        // messages of other types too, so a test that also wants the remove messages must read
        // them before calling this helper.
        ClearSent();
        return out;
    }
    // The room server's answer to the last try-change sent, applied.
    void AnswerLastTryChange()
    {
        // The server's agreement is an echo: same item id, same bytes. If no try-change was sent,
        // the ASSERT leaves just this helper, and the calling test goes on with the failure noted.
        auto* ask = LastSent<S_TAskUpdateItem>(S_TAskTryChangeItem::kType);
        ASSERT_NE(ask, nullptr);
        S_TRetTryChangeItem answer;
        answer.m_itemID = ask->m_itemID;
        answer.m_buff = ask->m_buff;
        Deliver(answer, kLocal);
    }
    qint64 LastUndoRedoState() const
    {
        // The last message is the current state: 1 after a recorded action or a redo, 2 after an
        // undo, 0 when neither direction is left. The -1 is this helper's own answer for a GUI
        // that was told nothing, which keeps it apart from 0.
        const auto calls = m_gui.Messages(TGuiMessage::CORE_UNDO_REDO_STATE);
        return calls.isEmpty() ? -1 : calls.last().value;
    }

    std::unique_ptr<C_TItemHistory> m_history;
};

// Three changes go in, but only the newest can be stepped over: undo sends C0, redo sends C1, and
// a second step in the same direction is refused with nothing sent. The older change of b does not
// become undoable once c's is undone.
TEST_F(ItemHistory, OneStepOfUndoAndOneOfRedoAfterThreeActions)
{
    C_TItem* a = Owned(kX, "A0");
    C_TItem* b = Owned(kY, "B0");
    C_TItem* c = Owned(kZ, "C0");
    Change(a, "A1");
    Change(b, "B1");
    Log();
    Change(c, "C1");
    EXPECT_TRUE(Log().contains("LOG3  C_TItemHistory::AddAction () parent before : 50 parent after 50"));
    EXPECT_EQ(LastUndoRedoState(), 1);
    EXPECT_TRUE(m_channel.m_sent.isEmpty()) << "recording sends nothing";
    TakeEvents();

    ASSERT_TRUE(m_history->Undo());
    auto sent = TakeTryChanges();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]->GetID(), kZ);
    EXPECT_EQ(Mark(sent[0].get()), "C0");
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 C_TItemHistory::RestoreItem > UNDO item id %1").arg(kZ)));
    EXPECT_EQ(LastUndoRedoState(), 2);
    // A global event: the item it names travels as its value, not as the item it is for.
    QList<TEvent> onundo;
    for (const TEvent& e : Events()->GetPosted())
        if (e.m_type == TScriptEvent::OnUndo) onundo << e;
    ASSERT_FALSE(onundo.isEmpty());
    EXPECT_EQ(onundo.last().m_value, qint32(kZ));
    EXPECT_EQ(onundo.last().m_itemId, 0u);
    EXPECT_EQ(Posted({TScriptEvent::OnUndo}).size(), 1);
    EXPECT_FALSE(m_history->CanUndo());
    EXPECT_FALSE(m_history->Undo()) << "the second undo in a row is refused";
    EXPECT_TRUE(TakeTryChanges().empty());

    ASSERT_TRUE(m_history->Redo());
    sent = TakeTryChanges();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Mark(sent[0].get()), "C1");
    QList<TEvent> onredo;
    for (const TEvent& e : Events()->GetPosted())
        if (e.m_type == TScriptEvent::OnRedo) onredo << e;
    ASSERT_FALSE(onredo.isEmpty());
    EXPECT_EQ(onredo.last().m_value, qint32(kZ));
    EXPECT_EQ(onredo.last().m_itemId, 0u);
    EXPECT_EQ(Posted({TScriptEvent::OnRedo}).size(), 1);
    EXPECT_EQ(LastUndoRedoState(), 1);
    EXPECT_FALSE(m_history->Redo());
    EXPECT_TRUE(TakeTryChanges().empty());

    // Emptied first, so that the last event read below was posted by Clear and not by the redo.
    TakeEvents();
    m_history->Clear();
    EXPECT_EQ(LastUndoRedoState(), 0);
    const QList<TEvent> events = TakeEvents();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().m_type, TScriptEvent::OnHistoryChanged);
    // Both flags false go with the GUI state 0: nothing to undo and nothing to redo.
    EXPECT_FALSE(events.last().m_flag);
    EXPECT_FALSE(events.last().m_flag2);
    EXPECT_FALSE(m_history->Undo());
    EXPECT_FALSE(m_history->Redo());
}

TEST_F(ItemHistory, AnOpenChangeIsRecordedAndUndoneInOneCall)
{
    C_TItem* x = Owned(kX, "before");
    m_history->BeginChangeItem(x);
    EXPECT_TRUE(m_history->CanUndo()) << "an open change can be undone";
    SetMark(x, "after");
    // Undo closes the open change itself, with "after" as its end state, and then sends "before".
    // That is why a redo is available afterwards although EndChangeItem was not called.
    ASSERT_TRUE(m_history->Undo());
    const auto sent = TakeTryChanges();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Mark(sent[0].get()), "before");
    EXPECT_TRUE(m_history->CanRedo());

    // Without an open change, an end records nothing.
    m_history->Clear();
    m_history->EndChangeItem(x);
    EXPECT_FALSE(m_history->CanUndo());
    EXPECT_FALSE(m_history->CanRedo());

    // A change that ends on another item is recorded with a warning.
    C_TItem* y = Owned(kY, "y");
    m_history->BeginChangeItem(x);
    Log();
    m_history->EndChangeItem(y);
    EXPECT_TRUE(Log().contains("WARNING C_TItemHistory::EndChangeItem() Items ID change between start and end"));
    EXPECT_TRUE(m_history->CanUndo());
}

// The open change's item removed by another user before the undo: nothing is recorded, and
// the empty ring must not be read at index −1.
TEST_F(ItemHistory, UndoAfterTheOpenChangesItemWasRemovedAnswersFalse)
{
    C_TItem* x = Owned(kX, "before");
    // The same change is opened in the fixture's history and in the manager's own, because the
    // removal below must leave either of them with nothing to undo.
    for (C_TItemHistory* history : {m_history.get(), m_manager->GetHistory()}) {
        if (!history) continue;
        history->BeginChangeItem(x);
    }
    S_TRetRemoveItem removed;
    removed.m_itemID = kX;
    Deliver(removed, kOther);
    ASSERT_FALSE(m_manager->ItemExists(kX));
    for (C_TItemHistory* history : {m_history.get(), m_manager->GetHistory()}) {
        if (!history) continue;
        EXPECT_FALSE(history->Undo());
        EXPECT_FALSE(history->CanUndo());
        EXPECT_FALSE(history->CanRedo());
        // RestoreItem and ForgetItem are called directly on the empty ring: the first must answer
        // 0, meaning no item, and the second must simply return.
        EXPECT_EQ(history->RestoreItem(true), 0u);
        history->ForgetItem(kX);
    }
    EXPECT_TRUE(Sent(S_TAskTryChangeItem::kType).isEmpty());
}

TEST_F(ItemHistory, ADeletionGoesUnderTheHiddenParentAndUndoBringsItBack)
{
    C_TItem* x = Owned(kX, "x");
    Log();
    m_history->DeleteItem(x);
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 C_TItemHistory::DeleteItem id %1").arg(kX)));
    auto* deleted = LastSent<S_TAskUpdateItem>(S_TAskTryChangeItem::kType);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(ReadRecord(deleted->m_buff)->GetParentID(), C_TItem::ItemHiddenParent);
    // The local item moves under the hidden parent at once, while the request is still unanswered.
    // The undo below differs: it asks for the old parent 50 and leaves the item where it is until
    // the answer is applied.
    EXPECT_EQ(x->GetParentID(), C_TItem::ItemHiddenParent);
    AnswerLastTryChange();
    EXPECT_EQ(x->GetOwner(), 0u);
    EXPECT_TRUE(x->IsOutOfScene());

    // Without this, LastSent could hand back the deletion's request if the undo sent nothing.
    ClearSent();
    ASSERT_TRUE(m_history->Undo());
    auto* restored = LastSent<S_TAskUpdateItem>(S_TAskTryChangeItem::kType);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(x->GetParentID(), C_TItem::ItemHiddenParent) << "nothing moves before the server agrees";
    AnswerLastTryChange();
    EXPECT_EQ(x->GetParentID(), 50u);
    EXPECT_EQ(x->GetOwner(), 0u);
    EXPECT_TRUE(m_manager->ItemExists(kX));
}

TEST_F(ItemHistory, AnUndoneCreationBecomesFinalWhenANewActionDropsIt)
{
    // A remove message goes out only while the connection is in the table, so the status is set
    // before the deletion that becomes final below.
    m_channel.SetStatus(kConnectionInTable);
    C_TItem* x = Owned(kX, "x");
    C_TItem* y = Owned(kY, "y");
    // The undo of a creation is a move under the hidden parent, the same request a deletion sends.
    // The item therefore stays in the manager, ready for a redo, until a later action drops its
    // entry.
    m_history->NewItem(x);
    EXPECT_TRUE(m_history->CanUndo());
    ASSERT_TRUE(m_history->Undo());
    EXPECT_EQ(ReadRecord(LastSent<S_TAskUpdateItem>(S_TAskTryChangeItem::kType)->m_buff)->GetParentID(),
              C_TItem::ItemHiddenParent);
    AnswerLastTryChange();
    EXPECT_EQ(x->GetParentID(), C_TItem::ItemHiddenParent);
    EXPECT_TRUE(m_history->CanRedo());

    Change(y, "y2");
    EXPECT_FALSE(m_history->CanRedo());
    EXPECT_FALSE(m_manager->ItemExists(kX)) << "the item left under the hidden parent is deleted for good";
    QList<quint32> removed;
    for (S_TMessage* m : Sent(S_TAskRemoveItem::kType)) removed << static_cast<S_TAskRemoveItem*>(m)->m_itemID;
    EXPECT_EQ(removed, QList<quint32>{kX});
    EXPECT_TRUE(m_manager->ItemExists(kY));
}

TEST_F(ItemHistory, ForgettingAnItemFreesItsNewestEntryAndEveryOlderOne)
{
    C_TItem* x = Owned(kX, "x");
    C_TItem* y = Owned(kY, "y");
    Change(x, "x2");
    Change(y, "y2");
    // The older entry holds x and the newer one y. Forgetting x frees the older entry alone, so
    // y's change can still be undone; forgetting y then empties the ring and the GUI is told 0.
    m_history->ForgetItem(kX);
    EXPECT_TRUE(m_history->CanUndo()) << "only the older entry held x";
    m_history->ForgetItem(kY);
    EXPECT_FALSE(m_history->CanUndo());
    EXPECT_FALSE(m_history->CanRedo());
    EXPECT_EQ(LastUndoRedoState(), 0);
    EXPECT_FALSE(m_history->Undo());

    // The manager's own history forgets an item that leaves the manager.
    C_TItemHistory* history = m_manager->GetHistory();
    ASSERT_NE(history, nullptr) << "the system items' start makes the history";
    history->BeginChangeItem(x);
    SetMark(x, "x3");
    history->EndChangeItem(x);
    history->BeginChangeItem(y);
    SetMark(y, "y3");
    history->EndChangeItem(y);
    ASSERT_TRUE(history->CanUndo());
    S_TRetRemoveItem removed;
    removed.m_itemID = kY;
    // Here y is in the newest entry, so its removal frees that entry and x's older one with it.
    // Nothing is left to undo, although x was not removed.
    Deliver(removed, kOther);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_FALSE(history->CanRedo());
}

// A record that could not be taken (another user's snapshot) is not sent, but the ring still
// moves: the server's refusal rolls nothing back either.
TEST_F(ItemHistory, MissingCopiesSendNothingAndReportNoItem)
{
    EXPECT_EQ(m_history->RestoreItem(true), 0u);
    EXPECT_EQ(m_history->RestoreItem(false), 0u);
    // One call lacks the state before the action, the other the state after it. An entry needs
    // both, one for each direction.
    m_history->AddAction(nullptr, Owned(kX, "x")->CloneSynchItem());
    m_history->AddAction(Owned(kY, "y")->CloneSynchItem(), nullptr);
    EXPECT_FALSE(m_history->CanUndo()) << "an action with a missing copy is not recorded";
    m_history->NewItem(nullptr);
    m_history->DeleteItem(nullptr);
    m_history->BeginChangeItem(nullptr);
    EXPECT_FALSE(m_history->CanUndo());
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
}
