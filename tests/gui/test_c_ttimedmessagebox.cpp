// The self-closing message box: ids taken before the box exists, its title, flags and
// life, the answers it gives through the caller's slot (the ticks delivered by the test),
// and the four shorthands.
#include "c_ttimedanswerrecorder.h"
#include "c_ttimedmessagebox.h"
#include "c_ttimedmessageboxprobe.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// Closing a box with WA_DeleteOnClose only posts a DeferredDelete event, and these tests run no
// event loop that would deliver it. Sending the posted deletes by hand, with a null receiver for
// all objects, destroys the box at once, so a QPointer to it reads null on the next line.
void RunTimedBoxDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

TEST(TimedMessageBox, IdsAreTakenInOrderAndHandedOverBeforeTheReturn)
{
    C_TTimedAnswerRecorder parent;
    // Peeking takes no id: the first box gets exactly this number, the second one more, and the
    // peek at line's end of the sequence has moved on by two.
    const int next = C_TTimedMessageBox::PeekNextMessageId();
    int first = -1;
    int second = -1;
    // The 30 s life and the null slot keep the box open and mute for the whole test. The raw
    // pointer stays valid because nothing closes the box, and the parent, its owner, destroys it
    // at the end of the scope.
    C_TTimedMessageBox* a = ShowTimedMessageBox(&parent, "A", "a", &first, QMessageBox::Ok, QMessageBox::Ok,
                                                QMessageBox::Information, nullptr, 30, nullptr);
    EXPECT_EQ(first, next);
    EXPECT_TRUE(parent.m_answers.isEmpty()) << "no answer before the call returns";
    C_TTimedMessageBox* b = ShowTimedMessageBox(&parent, "B", "b", &second, QMessageBox::Ok, QMessageBox::Ok,
                                                QMessageBox::Information, nullptr, 30, nullptr);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(a->GetMessageId(), first);
    EXPECT_EQ(b->GetMessageId(), second);
    EXPECT_EQ(C_TTimedMessageBox::PeekNextMessageId(), second + 1);
    // A caller that keeps no id still uses one up.
    ShowTimedMessageBox(&parent, "C", "c", nullptr, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon, nullptr,
                        30, nullptr);
    EXPECT_EQ(C_TTimedMessageBox::PeekNextMessageId(), second + 2);
}

TEST(TimedMessageBox, TitleFlagsContentAndLife)
{
    C_TTimedAnswerRecorder parent;
    int id = -1;
    // Held by QPointer because the box is destroyed during the test; a raw pointer could not show
    // that and would dangle after the click.
    QPointer<C_TTimedMessageBox> box =
        ShowTimedMessageBox(&parent, "Supprimer", "Voulez-vous vraiment supprimer la sauvegarde ?", &id,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Question,
                            C_TTimedAnswerRecorder::kSlot, 45, nullptr);
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(box->windowTitle(), "Qellan - Supprimer");
    // The whole flag word is compared, so a flag gained fails the test just as a flag lost does.
    EXPECT_EQ(int(box->windowFlags()), 0x2041003);  // no close, minimise or maximise button
    EXPECT_TRUE(box->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), &parent);
    EXPECT_EQ(box->text(), "Voulez-vous vraiment supprimer la sauvegarde ?");
    // Yes and No together: 0x4000 + 0x10000 = 0x14000, the same two values the click tests expect
    // as answers.
    EXPECT_EQ(int(box->standardButtons()), 0x14000);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->GetTimeout(), 45);
    EXPECT_EQ(box->GetElapsed(), 0);
    EXPECT_NE(C_TTimedMessageBoxProbe::TimerId(*box), 0) << "showing starts the one-second timer";

    // Centred on the parent's screen with the size it took when shown.
    QScreen* screen = parent.screen() ? parent.screen() : QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // Each half is rounded down before the subtraction, and the order matters for odd sizes: on an
    // 800 wide area a 301 wide box sits at 400 - 150 = 250, where (800 - 301) / 2 would give 249.
    EXPECT_EQ(box->pos(), QPoint(area.left() + (area.width() / 2 - box->width() / 2),
                                 area.top() + (area.height() / 2 - box->height() / 2)));

    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    RunTimedBoxDeletes();
    EXPECT_TRUE(box.isNull()) << "the box deletes itself once closed";
    ASSERT_EQ(parent.m_answers.size(), 1);
    // An answer is the pair of the box's id and the value of the button, here No, so a slot shared
    // by several boxes can tell which one was answered.
    EXPECT_EQ(parent.m_answers.first(), qMakePair(id, 0x10000));
}

// Each row opens one box with its own parent and receiver, lets a number of ticks pass in silence,
// then ends it by one click or one last tick. The ticks are sent by hand, so no row waits for real
// seconds.
TEST(TimedMessageBox, Answers)
{
    struct S_TCase
    {
        const char* name;
        QMessageBox::StandardButtons buttons;
        int timeout;
        QMessageBox::StandardButton click;  // NoButton: left to its time-out
        bool withSlot;
        bool receiverIsParent;  // the receiver argument null: the parent's slot
        int ticksBeforeAnswer;  // the ticks that pass without an answer
        // The button value in the answer. A time-out answers 0x400000, Cancel, even on a box that
        // offers no Cancel button.
        int expected;           // -1: nobody hears anything
    };
    // The limit is met on a tick, not on opening: with time-out 3 the count goes 1, 2 in silence
    // and answers at 3, while 0 and -5 both answer on the first tick as 1 does. The 86400 of the
    // click rows keeps their time-out far out of reach.
    const S_TCase cases[] = {
        {"Ok only, time-out 1, answers Cancel", QMessageBox::Ok, 1, QMessageBox::NoButton, true, false, 0, 0x400000},
        {"time-out 0 waits for the first tick", QMessageBox::Ok, 0, QMessageBox::NoButton, true, false, 0, 0x400000},
        {"a negative time-out too", QMessageBox::Ok, -5, QMessageBox::NoButton, true, false, 0, 0x400000},
        {"time-out 3 after three ticks", QMessageBox::Yes | QMessageBox::No, 3, QMessageBox::NoButton, true, false, 2,
         0x400000},
        {"a Yes click", QMessageBox::Yes | QMessageBox::No, 86400, QMessageBox::Yes, true, false, 0, 0x4000},
        {"an Ok click", QMessageBox::Ok, 86400, QMessageBox::Ok, true, false, 0, 0x400},
        {"a null slot tells nobody", QMessageBox::Ok, 1, QMessageBox::NoButton, false, false, 0, -1},
        {"a null receiver: the parent's slot", QMessageBox::Yes | QMessageBox::No, 86400, QMessageBox::No, true, true, 0,
         0x10000},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        C_TTimedAnswerRecorder parent;
        C_TTimedAnswerRecorder receiver;
        int id = -1;
        QPointer<C_TTimedMessageBox> box = ShowTimedMessageBox(
            &parent, "T", "t", &id, c.buttons, QMessageBox::NoButton, QMessageBox::Information,
            c.withSlot ? C_TTimedAnswerRecorder::kSlot : nullptr, c.timeout, c.receiverIsParent ? nullptr : &receiver);
        // The recorder that must stay silent is checked as well, so an answer sent to both
        // objects, or to the wrong one, fails the row.
        C_TTimedAnswerRecorder& hears = c.receiverIsParent ? parent : receiver;
        C_TTimedAnswerRecorder& other = c.receiverIsParent ? receiver : parent;
        EXPECT_TRUE(hears.m_answers.isEmpty()) << "never before a tick or a click";
        for (int i = 0; i < c.ticksBeforeAnswer; ++i) {
            ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
            EXPECT_EQ(box->GetElapsed(), i + 1);
        }
        EXPECT_TRUE(hears.m_answers.isEmpty());
        // NoButton marks a row that ends by itself: the tick sent here is the one after
        // ticksBeforeAnswer, the third for a time-out of 3.
        if (c.click != QMessageBox::NoButton)
            QTest::mouseClick(box->button(c.click), Qt::LeftButton);
        else
            ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
        RunTimedBoxDeletes();
        EXPECT_TRUE(box.isNull());
        // Without a slot the box must still close and be destroyed, as checked just above; just
        // the answer is missing.
        if (c.expected < 0) {
            EXPECT_TRUE(hears.m_answers.isEmpty());
        } else {
            ASSERT_EQ(hears.m_answers.size(), 1);
            EXPECT_EQ(hears.m_answers.first(), qMakePair(id, c.expected));
        }
        EXPECT_TRUE(other.m_answers.isEmpty());
    }
}

TEST(TimedMessageBox, TwoOpenBoxesCountAndAnswerEachOnItsOwn)
{
    C_TTimedAnswerRecorder parent;
    int first = -1;
    int second = -1;
    QPointer<C_TTimedMessageBox> a = ShowTimedMessageBox(&parent, "A", "a", &first, QMessageBox::Ok, QMessageBox::Ok,
                                                         QMessageBox::Warning, C_TTimedAnswerRecorder::kSlot, 2, nullptr);
    QPointer<C_TTimedMessageBox> b = ShowTimedMessageBox(&parent, "B", "b", &second, QMessageBox::Ok, QMessageBox::Ok,
                                                         QMessageBox::Warning, C_TTimedAnswerRecorder::kSlot, 3, nullptr);
    // The ticks are interleaved so that a shared count would show: three ticks in all have passed,
    // enough to end either box, yet a stands at 1 of 2 and b at 2 of 3.
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*a));
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*b));
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*b));
    EXPECT_EQ(a->GetElapsed(), 1);
    EXPECT_EQ(b->GetElapsed(), 2);
    EXPECT_TRUE(parent.m_answers.isEmpty());
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*b));  // b's time-out first
    RunTimedBoxDeletes();
    ASSERT_EQ(parent.m_answers.size(), 1);
    EXPECT_EQ(parent.m_answers.at(0), qMakePair(second, 0x400000));
    EXPECT_TRUE(b.isNull());
    // The end of b, answer and deletion included, must leave a open with its count at 1, so that a
    // single further tick brings it to 2 and to its own answer.
    ASSERT_FALSE(a.isNull());
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*a));
    RunTimedBoxDeletes();
    ASSERT_EQ(parent.m_answers.size(), 2);
    EXPECT_EQ(parent.m_answers.at(1), qMakePair(first, 0x400000));
}

TEST(TimedMessageBox, ShowingAgainRestartsTheCount)
{
    C_TTimedAnswerRecorder parent;
    C_TTimedMessageBox* box = ShowTimedMessageBox(&parent, "A", "a", nullptr, QMessageBox::Ok, QMessageBox::Ok,
                                                  QMessageBox::Warning, C_TTimedAnswerRecorder::kSlot, 3, nullptr);
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    // Hiding is not closing, so the box survives it. It has to come first, because show() on a
    // visible widget does nothing and would not start the count again.
    box->hide();
    box->show();
    EXPECT_EQ(box->GetElapsed(), 0);
    // Had the count gone on from 2, this tick would reach 3 and answer. Two silent ticks and an
    // answer on the third prove that it began again at 0.
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    EXPECT_TRUE(parent.m_answers.isEmpty());
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    EXPECT_EQ(parent.m_answers.size(), 1);
}

TEST(TimedMessageBox, Shorthands)
{
    struct S_TCase
    {
        const char* name;
        // The recorders are parameters because the table is built once, before the loop makes a
        // fresh pair for each row; a lambda could not capture them.
        std::function<C_TTimedMessageBox*(C_TTimedAnswerRecorder& parent, C_TTimedAnswerRecorder& receiver, int* id)>
            show;
        QMessageBox::Icon icon;
        int timeout;
        int heardBy;  // 0 nobody, 1 the parent, 2 the receiver
    };
    const char* slot = C_TTimedAnswerRecorder::kSlot;
    const S_TCase cases[] = {
        {"information: the parent's slot",
         [slot](C_TTimedAnswerRecorder& p, C_TTimedAnswerRecorder&, int* id) {
             return ShowTimedInformation(&p, "T", "t", id, slot, QMessageBox::Ok, QMessageBox::Ok, 7);
         },
         QMessageBox::Information, 7, 1},
        {"warning: no slot, 1200 s",
         [](C_TTimedAnswerRecorder& p, C_TTimedAnswerRecorder&, int* id) {
             // Neither a slot nor a time-out is passed, so the 1200 expected in this row, like the
             // 600 of the critical one, comes from the shorthand itself.
             return ShowTimedWarning(&p, "T", "t", id, QMessageBox::Ok, QMessageBox::Ok);
         },
         QMessageBox::Warning, 1200, 0},
        {"critical: no slot, 600 s",
         [](C_TTimedAnswerRecorder& p, C_TTimedAnswerRecorder&, int* id) {
             return ShowTimedCritical(&p, "T", "t", id, QMessageBox::Ok, QMessageBox::Ok);
         },
         QMessageBox::Critical, 600, 0},
        {"question: the receiver's slot",
         [slot](C_TTimedAnswerRecorder& p, C_TTimedAnswerRecorder& r, int* id) {
             return ShowTimedQuestion(&p, "T", "t", id, slot, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, 9,
                                      &r);
         },
         QMessageBox::Question, 9, 2},
        {"question without a receiver: the parent's slot",
         [slot](C_TTimedAnswerRecorder& p, C_TTimedAnswerRecorder&, int* id) {
             return ShowTimedQuestion(&p, "T", "t", id, slot, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, 9,
                                      nullptr);
         },
         QMessageBox::Question, 9, 1},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        C_TTimedAnswerRecorder parent;
        C_TTimedAnswerRecorder receiver;
        int id = -1;
        QPointer<C_TTimedMessageBox> box = c.show(parent, receiver, &id);
        ASSERT_FALSE(box.isNull());
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->GetTimeout(), c.timeout);
        EXPECT_EQ(box->windowTitle(), "Qellan - T");
        EXPECT_EQ(box->GetMessageId(), id);
        // Ends the box without a tick or a click, so the long time-outs cost nothing and each row
        // checks just who hears the answer.
        box->done(QMessageBox::Ok);
        RunTimedBoxDeletes();
        EXPECT_EQ(parent.m_answers.size(), c.heardBy == 1 ? 1 : 0);
        EXPECT_EQ(receiver.m_answers.size(), c.heardBy == 2 ? 1 : 0);
    }
}

TEST(TimedMessageBox, AParentlessBoxCentresOnThePrimaryScreen)
{
    QPointer<C_TTimedMessageBox> box = ShowTimedMessageBox(nullptr, "T", "t", nullptr, QMessageBox::Ok, QMessageBox::Ok,
                                                           QMessageBox::NoIcon, nullptr, 5, nullptr);
    ASSERT_FALSE(box.isNull());
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(box->pos(), QPoint(area.left() + (area.width() / 2 - box->width() / 2),
                                 area.top() + (area.height() / 2 - box->height() / 2)));
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    EXPECT_FALSE(box.isNull());  // 5 s: still there
    // With no parent there is no owner to destroy the box, so the test has to close it and run the
    // deletes itself.
    box->done(QMessageBox::Cancel);
    RunTimedBoxDeletes();
    EXPECT_TRUE(box.isNull());
}

TEST(TimedMessageBox, ASlotTheReceiverLacksConnectsNothingAndTheBoxStillCloses)
{
    C_TTimedAnswerRecorder parent;
    int id = -1;
    // The leading 1 is the mark the SLOT macro puts before a signature. The string is well formed
    // but names a slot the recorder lacks, so connect fails at run time while the box is shown and
    // counts as usual.
    QPointer<C_TTimedMessageBox> box = ShowTimedMessageBox(&parent, "T", "t", &id, QMessageBox::Ok, QMessageBox::Ok,
                                                           QMessageBox::Warning, "1NoSuchSlot(int, int)", 1, nullptr);
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    ASSERT_TRUE(C_TTimedMessageBoxProbe::Tick(*box));
    RunTimedBoxDeletes();
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(parent.m_answers.isEmpty());
}
