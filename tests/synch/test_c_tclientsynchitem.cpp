// The acquisition requests of the synchronised-item exchange: traced, refused without a
// logical channel, taken at once in unplugged mode. The request's bytes on a live channel
// are checked against the room-server peer (tests/network).
#include "../items/c_tlocalidentity.h"
#include "c_tcalltracerecorder.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_trecordingadmingui.h"
#include "tcontrollerreset.h"
#include "c_ttestclock.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <memory>

class ClientSynchAcquire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_items = static_cast<C_TItemManager*>(m_main->GetItemManager());
        m_synch = C_TClientSynchItem::GetInstance();
        ASSERT_NE(m_synch, nullptr);
        TestSupport::TraceClear();
    }
    C_TItem* Owned(quint32 id, quint64 owner)
    {
        C_TItem* item = new C_TItem(m_items, id);
        item->TryAcquire(owner);
        EXPECT_TRUE(m_items->AddItem(item));
        return item;
    }

    // First: the controller ends after the window stand-in it holds has gone.
    TestSupport::S_TControllerScope m_controllerScope;
    C_TScopedTestClock m_clock;
    C_TRecordingAdminGUI m_gui;
    C_TMain* m_main = nullptr;
    C_TItemManager* m_items = nullptr;
    C_TClientSynchItem* m_synch = nullptr;
};

TEST_F(ClientSynchAcquire, WithoutALogicalChannelNothingIsAskedOrTaken)
{
    m_main->SetUnpluggedMode(true);
    C_TItem* item = Owned(3355448, 0x77);
    EXPECT_FALSE(m_synch->AskAcquire(3355448));
    EXPECT_FALSE(m_synch->AskAcquireList({3355448, 3355449}));
    EXPECT_FALSE(m_synch->AskAcquireList({}));
    EXPECT_EQ(item->GetOwner(), 0x77u);
    EXPECT_EQ(TestSupport::Trace().filter("C_TClientSynchItem::"),
              QStringList({"C_TClientSynchItem::AskAcquire(3355448)", "C_TClientSynchItem::AskAcquireList(3355448)",
                           "C_TClientSynchItem::AskAcquireList(3355448,3355449)", "C_TClientSynchItem::AskAcquireList()"}));
}

// Offline the listed items the manager holds become the local user's before the request
// goes; unknown ones are skipped.
TEST_F(ClientSynchAcquire, UnpluggedModeTakesTheListedItemsAtOnce)
{
    auto identity = std::make_unique<C_TLocalIdentity>(0x42, 3);
    ASSERT_NE(I_TServersManager::Get()->GetSequencerClient(TChannel::kLogical), nullptr);
    C_TItem* first = Owned(3355448, 0x77);
    C_TItem* second = Owned(3355449, 0);
    C_TItem* untouched = Owned(3355450, 0x77);

    m_main->SetUnpluggedMode(false);
    m_synch->AskAcquireList({3355448});
    EXPECT_EQ(first->GetOwner(), 0x77u) << "online the room server decides";

    m_main->SetUnpluggedMode(true);
    m_synch->AskAcquireList({3355448, 3355449, 999999});
    EXPECT_EQ(first->GetOwner(), 0x42u);
    EXPECT_EQ(second->GetOwner(), 0x42u);
    EXPECT_EQ(untouched->GetOwner(), 0x77u);
    m_synch->AskAcquire(3355450);
    EXPECT_EQ(untouched->GetOwner(), 0x42u);
}
