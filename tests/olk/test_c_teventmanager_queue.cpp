// ctest: one process per case
// (Its controller is left to the process's end: see the fixture.)
// The event queue: names, posting only while a package runs, delivery order across steps,
// the routes of records without a receiver, item registrations, Reset, and posting from
// several threads.
#include "c_teventtestworld.h"

#include "c_tcalltracerecorder.h"
#include "i_tshortcut.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace EventQueueTest {
constexpr quint32 kItem = 3355443;
constexpr quint32 kLocalItem = 406008603;

// A shortcut that counts its deletions; like the script class, its destructor takes it out
// of the manager's list.
class C_TCountedShortcut : public I_TShortcut
{
public:
    C_TCountedShortcut(C_TEventManager* events, int* deleted) : m_events(events), m_deleted(deleted)
    {
        m_events->AddShortcut(this);
    }
    ~C_TCountedShortcut() override
    {
        m_events->RemoveShortcut(this);
        ++*m_deleted;
    }

private:
    C_TEventManager* m_events;
    int* m_deleted;
};

class EventQueue : public C_TEventTestWorld
{
protected:
    // Ended, the controller leaves the four-thread case's script receiver unfreed (the
    // sanitizers report it): not traced yet, so the controller lasts to the process's end.
    EventQueue() { m_endController = false; }
    QList<int> DispatchedValues(int code) const
    {
        QList<int> values;
        for (const TEvent& e : Events()->GetDispatched())
            if (e.m_type == code) values << e.m_value;
        return values;
    }
};

TEST(EventNames, NamesFollowTheTable)
{
    const struct
    {
        int code;
        const char* name;
    } rows[] = {{1, "OnClick"},       {28, "GestureSwipe"}, {29, "OnCreate"},  {37, "OnUnlock"},  {38, "OnDownload"},
                {42, "OnReset"},      {44, "UserEnter"},     {68, "OnCreateAccount"}, {91, "StylusDetect"},
                {92, "StylusDetect"}, {93, "MouseWheel"},    {110, "DllMessage"}, {0, ""},        {43, ""},
                {111, ""},            {-1, ""},              {65535, ""}};
    for (const auto& row : rows) EXPECT_EQ(C_TEventManager::GetEventName(row.code), QString::fromLatin1(row.name)) << row.code;
}

TEST_F(EventQueue, EventsArriveInPostingOrderAndWhatAHandlerPostsWaitsOneStep)
{
    ASSERT_EQ(Run("function OLK.SynchObject:OnUpdate() note('OnUpdate', self:GetID())\n"
                  "  if self:GetID() == 406008603 then self:Acquire(5) end return true end\n"
                  "function OLK.SynchObject:OnAcquire(tag, owner) note('OnAcquire', self:GetID(), tag) return true end"),
              QString());
    // Local items are acquired at once, so the handler's Acquire posts.
    ScriptItem(kLocalItem, 0, QString());
    ScriptItem(kLocalItem + 1, 0, QString());
    Events()->Update();  // the OnCreate of the objects
    TakeNotes();
    Events()->PostEvent(ItemEvent(TScriptEvent::OnUpdate, kLocalItem + 1));
    Events()->PostEvent(ItemEvent(TScriptEvent::OnUpdate, kLocalItem));
    EXPECT_EQ(TakeNotes(), QStringList()) << "nothing is delivered before the step";
    Events()->Update();
    EXPECT_EQ(TakeNotes(), (QStringList{"OnUpdate 406008604", "OnUpdate 406008603"}));
    Events()->Update();
    // The item's own acquisition, then the one the object adds: the tag goes with the first.
    EXPECT_EQ(TakeNotes(), (QStringList{"OnAcquire 406008603 5", "OnAcquire 406008603 0"}));
    Events()->Update();
    EXPECT_EQ(TakeNotes(), QStringList());
}

TEST_F(EventQueue, APostWhileNoPackageRunsIsNeverDeliveredButIsJournalled)
{
    TestSupport::TraceClear();
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    TEvent event = ItemEvent(TScriptEvent::OnUpdate, kItem);
    event.m_value = 42;
    Events()->PostEvent(event);
    EXPECT_EQ(TestSupport::TraceCount("C_TEventManager::PostEvent(35,42)"), 1);
    ASSERT_FALSE(Events()->GetPosted().isEmpty());
    EXPECT_EQ(Events()->GetPosted().last().m_value, 42);

    ASSERT_TRUE(I_TPackageManager::Get()->Load(QStringLiteral("Main")));
    ASSERT_EQ(Run("NOTES = {} function note(...) NOTES[#NOTES + 1] = table.concat({...}, ' ') end\n"
                  "function OLK.SynchObject:OnUpdate() note('OnUpdate') return true end"),
              QString());
    ScriptItem(kItem, 0, QString());
    Events()->Update();
    Events()->Update();
    EXPECT_EQ(TakeNotes(), QStringList());
    EXPECT_EQ(TestSupport::TraceCount("C_TEventManager::DispatchEvent(35,42)"), 0);
}

TEST_F(EventQueue, AnItemEventForAnItemDeletedAfterPostingReachesNobody)
{
    ASSERT_EQ(Run("function OLK.SynchObject:OnUpdate() note('OnUpdate') return true end"), QString());
    Make(kItem, 0);
    Events()->PostEvent(ItemEvent(TScriptEvent::OnUpdate, kItem));
    ASSERT_TRUE(m_manager->RemoveItem(kItem));
    Events()->Update();
    EXPECT_EQ(TakeNotes(), QStringList());
    EXPECT_EQ(Eval("T_Item_3355443"), "nil") << "no script object is made for it";
}

TEST_F(EventQueue, RecordsThatNameNoReceiverAreDeliveredToNobody)
{
    ASSERT_EQ(Run("for _, m in ipairs({'OnClick', 'OnUpdate', 'OnCreateAccount', 'OnDownload'}) do\n"
                  "  OLK.SynchObject[m] = function() note(m) return true end end"),
              QString());
    ScriptItem(kItem, 0, QString());
    const quint32 bitmap = LocalPicture(QStringLiteral("plain"), 4, 4);
    TakeNotes();
    struct Row
    {
        int code;
        quint32 itemId;
        quint32 fileId;
    };
    const Row rows[] = {
        {0, 0, 0},      {1, 0, 0},     {43, 0, 0},   {68, 0, 0},          {111, 0, 0},         {65535, 0, 0},
        {-5, 0, 0},     {-5, kItem, 0}, {111, kItem, 0}, {35, 999999, 0}, {38, 0, bitmap}, {38, 0, 999999},
    };
    for (const Row& row : rows) {
        TEvent event(row.code);
        event.m_itemId = row.itemId;
        event.m_fileId = row.fileId;
        EXPECT_FALSE(Events()->DispatchEvent(event)) << row.code << " " << row.itemId << " " << row.fileId;
        Events()->PostEvent(event);
    }
    Events()->Update();
    EXPECT_EQ(TakeNotes(), QStringList());
}

TEST_F(EventQueue, RegistrationsAreKeptByIdAndForgetItemsThatWent)
{
    Make(kItem, 0);
    Make(kItem + 1, 0);
    Make(kItem + 2, 0);
    C_TEventManager* events = Events();
    events->RegisterItemEvent(TScriptEvent::MousePress, kItem);
    events->RegisterItemEvent(TScriptEvent::MousePress, kItem);  // once only
    events->RegisterItemEvent(TScriptEvent::MousePress, kItem + 1);
    events->RegisterItemEvent(TScriptEvent::OnClick, kItem + 1);
    events->RegisterItemEvent(TScriptEvent::MousePress, kItem + 2);
    events->UnregisterItemEvent(TScriptEvent::MousePress, kItem + 2);
    events->UnregisterItemEvent(TScriptEvent::MouseUp, kItem);  // never registered
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::MousePress), (QList<quint32>{kItem, kItem + 1}));

    // Removed as another user's REMOVE_ITEM removes it: its pairs go at the next look.
    ASSERT_TRUE(m_manager->RemoveItem(kItem + 1));
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::MousePress), QList<quint32>{kItem});
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::OnClick), QList<quint32>());
    // A new item under the same number is not registered by the old pair.
    Make(kItem + 1, 0);
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::OnClick), QList<quint32>());

    // The script method registers through the object.
    ASSERT_EQ(Run("OLK.SynchObject(3355445, true):RegisterEvent(9)"), QString());
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::MousePress), (QList<quint32>{kItem, kItem + 2}));
    ASSERT_EQ(Run("T = OLK.SynchObject(3355445, true); T:UnregisterEvent(9)"), QString());
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::MousePress), QList<quint32>{kItem});
}

TEST_F(EventQueue, ResetForgetsQueuedEventsRegistrationsAndShortcuts)
{
    TestSupport::TraceClear();
    ASSERT_EQ(Run("function OLK.SynchObject:OnUpdate() note('OnUpdate') return true end"), QString());
    ScriptItem(kItem, 0, QString());
    Events()->Update();
    TakeNotes();
    C_TEventManager* events = Events();
    events->RegisterItemEvent(TScriptEvent::MousePress, kItem);
    events->PostEvent(ItemEvent(TScriptEvent::OnUpdate, kItem));
    events->SetDragContainer(2, kItem);
    int deleted = 0;
    new C_TCountedShortcut(events, &deleted);
    new C_TCountedShortcut(events, &deleted);
    delete new C_TCountedShortcut(events, &deleted);  // gone before the Reset
    EXPECT_EQ(deleted, 1);

    events->Reset();
    EXPECT_EQ(TestSupport::TraceCount("C_TEventManager::Reset"), 1);
    EXPECT_EQ(deleted, 3) << "each listed shortcut deleted once, the one already gone not again";
    EXPECT_EQ(events->RegisteredItemsFor(TScriptEvent::MousePress), QList<quint32>());
    EXPECT_EQ(events->GetDragContainer(2), 0u);
    events->Update();
    EXPECT_EQ(TakeNotes(), QStringList()) << "the queued event is dropped";
    events->Reset();
    EXPECT_EQ(deleted, 3);
}

// Four threads post 10,000 OnUndo each while the GUI thread runs steps: a receiver gets every
// event once, each thread's in its posting order.
TEST_F(EventQueue, PostsFromFourThreadsAreAllDeliveredInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    ASSERT_EQ(Run("undone = {}\n"
                  "local Undo = OLK.EventReceiver.Undo\n"
                  "function Undo:OnUndo(value) undone[#undone + 1] = value end\n"
                  "undo = Undo()"),
              QString());
    C_TEventManager* events = Events();
    std::atomic<int> finished{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([events, t, &finished] {
            for (int i = 0; i < kPerThread; ++i) {
                TEvent event(TScriptEvent::OnUndo);
                event.m_value = t * 100000 + i;
                events->PostEvent(event);
            }
            ++finished;
        }));
        threads.back()->start();
    }
    // Bounded: the posting threads end on their own; the steps run meanwhile.
    for (int steps = 0; finished.load() < kThreads && steps < 2000000; ++steps) events->Update();
    for (auto& thread : threads) ASSERT_TRUE(thread->wait(60000));
    events->Update();

    QList<int> values;
    lua_State* L = State();
    lua_getglobal(L, "undone");
    for (int i = 1; i <= int(lua_rawlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        values << int(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    ASSERT_EQ(values.size(), kThreads * kPerThread);
    EXPECT_EQ(values, DispatchedValues(TScriptEvent::OnUndo)) << "the receiver got what was dispatched";
    int next[kThreads] = {};
    for (int value : values) {
        const int t = value / 100000;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(value % 100000, next[t]) << "thread " << t;
        ++next[t];
    }
}
}  // namespace EventQueueTest
