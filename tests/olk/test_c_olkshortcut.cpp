// The shortcut list of the event manager never holds an object that is gone: each
// "Shortcut" joins it once, leaves it when the script's collector deletes it, and one that
// native code deleted is not deleted again by the collector.
#include "c_olkshortcut.h"
#include "c_teventmanagerprobe.h"
#include "c_tluabridgetest.h"

#include <gtest/gtest.h>

namespace OlkShortcutTest {

class C_TShortcutTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();
        ASSERT_TRUE(InitWith("function TInitLocal() end"));
    }
    QList<I_TShortcut*> Shortcuts() const { return C_TEventManagerProbe::Shortcuts(*m_main->GetEventManager()); }
};

TEST_F(C_TShortcutTest, TheListHoldsLiveShortcutsOnly)
{
    ASSERT_EQ(Run("a = OLK.Shortcut('Ctrl+A'); b = OLK.Shortcut('Ctrl+B')"), QString());
    ASSERT_EQ(Shortcuts().size(), 2);
    EXPECT_NE(Shortcuts()[0], Shortcuts()[1]);
    // Adding a listed one again keeps one entry.
    m_main->GetEventManager()->AddShortcut(Shortcuts()[0]);
    EXPECT_EQ(Shortcuts().size(), 2);

    ASSERT_EQ(Run("a = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Shortcuts().size(), 1);

    // Deleted natively from the front of the list, as the manager's Reset does: the script's
    // value then raises, and collecting it deletes nothing twice.
    delete Shortcuts().first();
    EXPECT_TRUE(Shortcuts().isEmpty());
    EXPECT_TRUE(Run("return b.x").contains(QStringLiteral("Invalid instance at #1")));
    ASSERT_EQ(Run("b = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_TRUE(Shortcuts().isEmpty());
}

}  // namespace OlkShortcutTest
