// Calls into the script subclasses of the seven shape classes: each receives its events with
// the object as a value of its own class, the acquire tag, the locking user, a gesture with
// too few values calls nothing, and an answer of 0 counts as handled.
#include "c_tshapesworld.h"

#include "s_tretlock.h"

namespace ShapesCallbacksTest {
const char* const kClasses[] = {"Layer", "Sprite", "SpriteStream", "Text", "Spline", "Linkline", "Stabiline"};

class ShapesCallbacks : public C_TShapesWorld
{
};

TEST_F(ShapesCallbacks, EachClassReceivesItsEventsAsItself)
{
    for (const char* className : kClasses) {
        ASSERT_EQ(Run(QByteArray("o = OLK.") + className + ".Rec(0, false)"), QString()) << className;
        C_TItem* item = ItemOf("o");
        ASSERT_NE(item, nullptr) << className;
        const quint32 id = item->GetID();
        Step();
        TakeNotes();

        TEvent click = ItemEvent(TScriptEvent::OnClick, id);
        click.m_value = 1;
        click.m_x = 2.5;
        click.m_y = 4;
        Events()->DispatchEvent(click);
        EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("OnClick %1 1 2.5 4").arg(className)}) << className;

        // The tag goes with the first OnAcquire only.
        ASSERT_EQ(Run("o:Acquire(7)"), QString());
        Step();
        Step();
        EXPECT_EQ(TakeNotes(), (QStringList{QStringLiteral("OnAcquire %1 7 1a2b").arg(className),
                                            QStringLiteral("OnAcquire %1 0 1a2b").arg(className)}))
            << className;

        ASSERT_EQ(Run(QByteArray("g = OLK.") + className + ".Rec(0, true)"), QString()) << className;
        const quint32 global = ItemOf("g")->GetID();
        Step();
        TakeNotes();
        S_TRetLock locked;
        locked.m_itemID = global;
        locked.m_lockers = {6699};
        C_TClientSynchItem::GetInstance()->ReceiveMessage(&locked);
        Step();
        EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("OnLock %1 1a2b").arg(className)}) << className;

        TEvent pan = ItemEvent(TScriptEvent::GesturePan, id);
        pan.m_values = {1, 2};
        EXPECT_TRUE(Events()->DispatchEvent(pan)) << className;
        EXPECT_EQ(TakeNotes(), QStringList()) << className;

        ASSERT_EQ(Run(QByteArray("ANSWERS.OnUpdate = 0")), QString());
        EXPECT_TRUE(Events()->DispatchEvent(ItemEvent(TScriptEvent::OnUpdate, id))) << className;
        ASSERT_EQ(Run(QByteArray("ANSWERS.OnUpdate = nil")), QString());
        EXPECT_FALSE(Events()->DispatchEvent(ItemEvent(TScriptEvent::OnUpdate, id))) << className;
        TakeNotes();
    }
}
}  // namespace ShapesCallbacksTest
