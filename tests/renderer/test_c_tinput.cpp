// ctest: one process per case
// The input object's pointer slots and its input-method commit, with the controller that
// owns its event queue.
#include "c_teventmanager.h"
#include "c_tinput.h"
#include "c_tmain.h"
#include "tscripteventtypes.h"

#include <QInputMethodEvent>
#include <gtest/gtest.h>

namespace {

class C_TInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_input = C_TInput::GetInstance();
        ASSERT_NE(m_input, nullptr);
        ASSERT_NE(m_main->GetEventManager(), nullptr);
    }

    C_TMain* m_main = nullptr;
    C_TInput* m_input = nullptr;
};

// The scenes read "no position" as −99999 and "no finger" as id −1: a slot a test or a
// previous table left pressed must come back to exactly that.
TEST_F(C_TInputTest, InitPutsEverySlotBackToNoPointer)
{
    for (int i = 0; i < C_TInput::kPointerCount; ++i) {
        S_TPointerSlot* slot = m_input->GetPointer(i);
        ASSERT_NE(slot, nullptr) << i;
        *slot = S_TPointerSlot{1, 2, 3, 4, 5, 6, 7, 8, true, 9, 10};
    }
    m_input->Init();
    for (int i = 0; i < C_TInput::kPointerCount; ++i) {
        const S_TPointerSlot& slot = *m_input->GetPointer(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(slot.m_x, -99999);
        EXPECT_EQ(slot.m_y, -99999);
        EXPECT_EQ(slot.m_prevX, -99999);
        EXPECT_EQ(slot.m_prevY, -99999);
        EXPECT_EQ(slot.m_screenX, -99999);
        EXPECT_EQ(slot.m_screenY, -99999);
        EXPECT_EQ(slot.m_dx, 0);
        EXPECT_EQ(slot.m_dy, 0);
        EXPECT_FALSE(slot.m_pressed);
        EXPECT_EQ(slot.m_id, -1);
        EXPECT_EQ(slot.m_transitions, 0);
    }
    // Only nine slots: the indexes around them have none.
    EXPECT_EQ(m_input->GetPointer(-1), nullptr);
    EXPECT_EQ(m_input->GetPointer(C_TInput::kPointerCount), nullptr);
}

// A committed text becomes one key press without key; an empty commit (a pre-edit update)
// posts nothing. Both are accepted.
TEST_F(C_TInputTest, CommittedTextPostsOneKeyPress)
{
    struct Case
    {
        QString commit;
        QStringList texts;  // the key presses posted
    };
    const Case cases[] = {
        {QStringLiteral("a"), {QStringLiteral("key_col a")}},
        {QStringLiteral("\u00e9t\u00e9"), {QStringLiteral("key_col \u00e9t\u00e9")}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commit.toStdString());
        const int before = m_main->GetEventManager()->GetPosted().size();
        QInputMethodEvent event;
        event.setCommitString(c.commit);
        event.ignore();
        m_input->OnInputMethodEvent(&event);
        EXPECT_TRUE(event.isAccepted());
        const QList<TEvent> posted = m_main->GetEventManager()->GetPosted().mid(before);
        QStringList texts;
        for (const TEvent& e : posted) {
            EXPECT_EQ(e.m_type, TScriptEvent::KeyPress);
            EXPECT_FALSE(e.m_flag);   // not auto-repeat
            EXPECT_EQ(e.m_value, 0);  // no key
            texts << e.m_text;
        }
        EXPECT_EQ(texts, c.texts);
    }
}

}  // namespace
