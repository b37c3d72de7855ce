// The input object behind the real renderer widget: Qt events sent to the widget become
// pointer slots, copies for the event manager's queue and script events.
#include "c_trendererworld.h"

#include "c_tcalltracerecorder.h"
#include "c_teventmanager.h"
#include "c_teventmanagerinputprobe.h"
#include "c_tinput.h"
#include "c_tinputprobe.h"
#include "c_ttestanswers.h"
#include "tscripteventtypes.h"

#include <QClipboard>
#include <QCursor>
#include <QGestureEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>

#include <climits>
#include <functional>

namespace {

class C_TInputTest : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        m_events = m_main->GetEventManager();
        ASSERT_NE(m_events, nullptr);
        ASSERT_NE(Input(), nullptr);
        Forget();
    }

    // ---- real events to the widget
    void Mouse(QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
    {
        QMouseEvent event(type, pos, pos, QPointF(Widget()->mapToGlobal(QPoint(0, 0))) + pos, button, buttons,
                          Qt::NoModifier, source);
        QApplication::sendEvent(Widget(), &event);
    }
    void Press(const QPointF& pos) { Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    void Release(const QPointF& pos) { Mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    void Move(const QPointF& pos, bool held)
    {
        Mouse(QEvent::MouseMove, pos, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
    }
    void Wheel(int vertical, const QPointF& pos = QPointF(50, 60))
    {
        QWheelEvent event(pos, pos, QPoint(), QPoint(0, vertical), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(Widget(), &event);
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString())
    {
        QKeyEvent event(type, key, modifiers, text);
        QApplication::sendEvent(Widget(), &event);
    }
    QTouchDevice* TouchScreen()
    {
        static QTouchDevice* device = QTest::createTouchDevice();
        return device;
    }
    // One touch event through the platform layer, as a touch screen delivers it.
    QTest::QTouchEventSequence Touch() { return QTest::touchEvent(Widget(), TouchScreen()); }
    void Commit(QTest::QTouchEventSequence& sequence)
    {
        sequence.commit();
        Pump();
    }
    void Frame() { Input()->UpdateFrame(); }

    // ---- what came out
    static const S_TPointerSlot& SlotAt(int index) { return *Input()->GetPointer(index); }
    QStringList Queued() { return C_TEventManagerInputProbe::QueuedDescriptions(*m_events); }
    QList<TEvent> Posted(int type) const
    {
        QList<TEvent> out;
        const QList<TEvent> all = m_events->GetPosted();
        for (int i = m_postedBefore; i < all.size(); ++i)
            if (all[i].m_type == type) out << all[i];
        return out;
    }
    // Only the mouse copies and touch copies: Qt's gestures from the same touches may sit
    // between them.
    QStringList QueuedPointer()
    {
        QStringList out;
        for (const QString& entry : Queued())
            if (entry != QLatin1String("gesture")) out << entry;
        return out;
    }
    void Forget()
    {
        C_TEventManagerInputProbe::ClearQueued(*m_events);
        m_postedBefore = m_events->GetPosted().size();
        TestSupport::TraceClear();
    }
    static QString Fields(const S_TPointerSlot& s)
    {
        return QStringLiteral("xy %1,%2 prev %3,%4 d %5,%6 %7 t%8")
            .arg(s.m_x)
            .arg(s.m_y)
            .arg(s.m_prevX)
            .arg(s.m_prevY)
            .arg(s.m_dx)
            .arg(s.m_dy)
            .arg(s.m_pressed ? "pressed" : "up")
            .arg(s.m_transitions);
    }

    C_TEventManager* m_events = nullptr;
    int m_postedBefore = 0;
};

// The scenes read "no position" as −99999 and "no finger" as id −1: a slot a test or a
// previous table left pressed must come back to exactly that.
TEST_F(C_TInputTest, InitPutsEverySlotBackToNoPointer)
{
    for (int i = 0; i < C_TInput::kPointerCount; ++i) C_TInputProbe::Slot(i) = S_TPointerSlot{1, 2, 3, 4, 5, 6, 7, 8, true, 9, 10};
    C_TInputProbe::SetTouchSeen(true);
    Input()->Init();
    for (int i = 0; i < C_TInput::kPointerCount; ++i) {
        const S_TPointerSlot& slot = SlotAt(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(Fields(slot), QStringLiteral("xy -99999,-99999 prev -99999,-99999 d 0,0 up t0"));
        EXPECT_EQ(slot.m_screenX, -99999);
        EXPECT_EQ(slot.m_screenY, -99999);
        EXPECT_EQ(slot.m_id, -1);
    }
    EXPECT_FALSE(Input()->IsTouchSeen());
    EXPECT_TRUE(C_TInputProbe::HasNativeFilter());
    // Only nine slots: the indexes around them have none.
    EXPECT_EQ(Input()->GetPointer(-1), nullptr);
    EXPECT_EQ(Input()->GetPointer(C_TInput::kPointerCount), nullptr);
}

// Slot 0 is the left button; every real mouse event is copied once into the queue, and the
// ones the system made (from touch), or any while a finger is down, reach nothing.
TEST_F(C_TInputTest, MouseEventsFillSlotZeroAndReachTheQueueOnce)
{
    struct S_TCase
    {
        const char* name;
        std::function<void()> act;
        QString slot;
        QStringList queued;
    };
    const S_TCase cases[] = {
        {"left of the widget stores 0", [&] { Move(QPointF(-5, 10), false); },
         "xy 0,10 prev -99999,-99999 d 0,0 up t0", {"move -5,10 b0/0"}},
        {"right of the widget stores its width", [&] { Move(QPointF(810, 10), false); },
         "xy 800,10 prev -99999,-99999 d 0,0 up t0", {"move 810,10 b0/0"}},
        {"far outside is clamped", [&] { Move(QPointF(1e9, -1e9), false); },
         "xy 800,0 prev -99999,-99999 d 0,0 up t0", {"move 1e+09,-1e+09 b0/0"}},
        {"a click within one frame",
         [&] {
             Press(QPointF(100, 50));
             Release(QPointF(120, 60));
         },
         "xy 120,60 prev 120,60 d 0,0 up t2", {"press 100,50 b1/1", "release 120,60 b1/0"}},
        {"a held move over one frame",
         [&] {
             Press(QPointF(100, 50));
             Move(QPointF(130, 70), true);
             Frame();
         },
         "xy 130,70 prev 130,70 d 30,20 pressed t0", {"press 100,50 b1/1", "move 130,70 b0/1"}},
        {"another button counts nothing",
         [&] { Mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::RightButton, Qt::RightButton); },
         "xy 10,20 prev -99999,-99999 d 0,0 up t0", {"press 10,20 b2/2"}},
        {"made by the system",
         [&] {
             Mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton, Qt::LeftButton,
                   Qt::MouseEventSynthesizedBySystem);
         },
         "xy -99999,-99999 prev -99999,-99999 d 0,0 up t0", {}},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Input()->Init();
        Forget();
        c.act();
        EXPECT_EQ(Fields(SlotAt(0)), c.slot);
        EXPECT_EQ(Queued(), c.queued);
    }

    // While a finger is down the mouse changes nothing and reaches nobody.
    Input()->Init();
    QTest::QTouchEventSequence touch = Touch();
    touch.press(0, QPoint(300, 200), Widget());
    Commit(touch);
    const QString afterTouch = Fields(SlotAt(0));
    Forget();
    Press(QPointF(10, 20));
    Move(QPointF(30, 40), true);
    Release(QPointF(30, 40));
    EXPECT_EQ(Fields(SlotAt(0)), afterTouch);
    EXPECT_EQ(QueuedPointer(), QStringList());
}

// The wheel fills slot 3 forward and slot 4 backward, one transition per notch, and posts
// the notches for the scripts; no Qt copy is queued.
TEST_F(C_TInputTest, WheelStepsFillSlotsThreeAndFourAndPostTheNotches)
{
    struct S_TCase
    {
        int delta;
        int slot;
        int transitions;
        float value;
    };
    const S_TCase cases[] = {
        {240, 3, 2, 2.0f},
        {-60, 4, 0, -0.5f},
        {0, 3, 0, 0.0f},
        // The magnitude of INT_MIN is taken in 64 bits.
        {INT_MIN, 4, int(2147483648LL / 120), float(INT_MIN / 120.0)},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.delta);
        Input()->Init();
        Forget();
        Wheel(c.delta, QPointF(50.7, 60.2));
        const S_TPointerSlot& slot = SlotAt(c.slot);
        EXPECT_EQ(slot.m_transitions, c.transitions);
        EXPECT_EQ(slot.m_x, 50);
        EXPECT_EQ(slot.m_prevY, 60);
        EXPECT_EQ(slot.m_pressed, c.delta != 0);
        EXPECT_EQ(SlotAt(7 - c.slot).m_transitions, 0);
        const QList<TEvent> wheels = Posted(TScriptEvent::MouseWheel);
        ASSERT_EQ(wheels.size(), 1);
        EXPECT_EQ(wheels[0].m_values, QList<float>{c.value});
        EXPECT_DOUBLE_EQ(wheels[0].m_x, 50.7);
        EXPECT_DOUBLE_EQ(wheels[0].m_y, 60.2);
        EXPECT_TRUE(Queued().isEmpty());
    }
}

// Keys become KeyPress and KeyUp for the scripts; copy, tab and paste have texts of their
// own, and the pressed keys are held until the end of the frame.
TEST_F(C_TInputTest, KeysPostTheirEventsAndAreHeldForOneFrame)
{
    struct S_TCase
    {
        const char* name;
        std::function<void()> act;
        QStringList posted;  // "<type> <key> <text>"
        QList<int> held;
        QList<int> notHeld;
    };
    const QString clip30000(30000, QLatin1Char('x'));
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    const S_TCase cases[] = {
        {"tab", [&] { Key(QEvent::KeyPress, Qt::Key_Tab); }, {QStringLiteral("89 %1     ").arg(int(Qt::Key_Tab))},
         {Qt::Key_Tab}, {}},
        {"ctrl+c", [&] { Key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")); },
         {QStringLiteral("89 %1 key_copy").arg(int(Qt::Key_C))}, {Qt::Key_C}, {}},
        {"copy key", [&] { Key(QEvent::KeyPress, Qt::Key_Copy); },
         {QStringLiteral("89 %1 key_copy").arg(int(Qt::Key_Copy))}, {Qt::Key_Copy}, {}},
        {"a pressed and released",
         [&] {
             Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             Key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
         },
         {QStringLiteral("89 %1 a").arg(int(Qt::Key_A)), QStringLiteral("90 %1 a").arg(int(Qt::Key_A))}, {Qt::Key_A},
         {}},
        {"paste of 30000 characters",
         [&] {
             clipboard->setText(clip30000);
             Key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
         },
         {QStringLiteral("89 %1 key_col ").arg(int(Qt::Key_V)) + clip30000.left(20480)}, {}, {Qt::Key_V}},
        {"paste key", [&] {
             clipboard->setText(QStringLiteral("abc"));
             Key(QEvent::KeyPress, Qt::Key_Paste);
         },
         {QStringLiteral("89 %1 key_col abc").arg(int(Qt::Key_Paste))}, {}, {Qt::Key_Paste}},
        {"key code 0",
         [&] {
             Key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("z"));
             Key(QEvent::KeyRelease, 0, Qt::NoModifier, QStringLiteral("z"));
         },
         {}, {}, {0}},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        c.act();
        QStringList posted;
        for (const TEvent& e : m_events->GetPosted().mid(m_postedBefore)) {
            EXPECT_FALSE(e.m_flag);
            posted << QStringLiteral("%1 %2 %3").arg(e.m_type).arg(e.m_value).arg(e.m_text);
        }
        EXPECT_EQ(posted, c.posted);
        for (int key : c.held) EXPECT_TRUE(Input()->IsKeyDown(key)) << key;
        for (int key : c.notHeld) EXPECT_FALSE(Input()->IsKeyDown(key)) << key;
        Frame();
        for (int key : c.held) EXPECT_FALSE(Input()->IsKeyDown(key)) << key;
    }
}

// The clipboard goes to the drop manager first, at (0, 0): a picture it takes posts nothing;
// text it does not take goes to the scripts, and no data at all is an empty paste.
TEST_F(C_TInputTest, PasteOffersTheClipboardToTheDropManagerFirst)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    clipboard->setImage(picture);
    Key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Posted(TScriptEvent::KeyPress).isEmpty()) << "the drop manager took the picture";

    // 1 MB of text: the first 20480 characters.
    Forget();
    const QString big(1 << 20, QLatin1Char('m'));
    clipboard->setText(big);
    Key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Posted(TScriptEvent::KeyPress).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::KeyPress)[0].m_text, QStringLiteral("key_col ") + big.left(20480));

    // An emptied clipboard has no data: an empty paste.
    Forget();
    clipboard->clear();
    ASSERT_EQ(clipboard->mimeData(), nullptr);
    Key(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Posted(TScriptEvent::KeyPress).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::KeyPress)[0].m_text, QStringLiteral("key_col "));
}

// The modifiers of the last key event are kept for the scripts until they resume from a
// pause; resuming is not input.
TEST_F(C_TInputTest, ResetInactivityClearsTheModifiersOnly)
{
    m_clock->Advance(500);
    // As the system sends it: the state before the press, which Qt turns into Ctrl held.
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(Input()->GetModifiers(), int(Qt::ControlModifier));
    const qint64 stamped = C_TInputProbe::LastInputTime();
    EXPECT_EQ(stamped, m_clock->MonotonicMs());
    m_clock->Advance(700);
    Input()->ResetInactivity();
    EXPECT_EQ(Input()->GetModifiers(), 0);
    EXPECT_EQ(C_TInputProbe::LastInputTime(), stamped);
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
        {QStringLiteral("\u00e9"), {QStringLiteral("key_col \u00e9")}},
        {QStringLiteral("\u00e9t\u00e9"), {QStringLiteral("key_col \u00e9t\u00e9")}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commit.toStdString());
        Forget();
        QInputMethodEvent event;
        event.setCommitString(c.commit);
        event.ignore();
        QApplication::sendEvent(Widget(), &event);
        EXPECT_TRUE(event.isAccepted());
        QStringList texts;
        for (const TEvent& e : Posted(TScriptEvent::KeyPress)) {
            EXPECT_FALSE(e.m_flag);   // not auto-repeat
            EXPECT_EQ(e.m_value, 0);  // no key
            texts << e.m_text;
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// One finger: its touch id (Qt's, not the test's number) in slot 1, copied into slot 0 with
// id 0, the touch copy then a built left press queued, and the system cursor on the point.
TEST_F(C_TInputTest, OneFingerTakesSlotOneAndIsAlsoTheMouse)
{
    QTest::QTouchEventSequence touch = Touch();
    touch.press(5, QPoint(100, 100), Widget());
    Commit(touch);
    const S_TPointerSlot& finger = SlotAt(1);
    const QList<int> ids = C_TEventManagerInputProbe::QueuedTouchIds(*m_events);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(finger.m_id, ids[0]);
    EXPECT_EQ(Input()->FindFingerSlot(ids[0]), 1);
    EXPECT_TRUE(Input()->IsFingerId(ids[0]));
    EXPECT_EQ(Fields(finger), QStringLiteral("xy 100,100 prev 100,100 d 0,0 pressed t1"));
    EXPECT_EQ(Fields(SlotAt(0)), Fields(finger));
    EXPECT_EQ(SlotAt(0).m_id, 0);
    EXPECT_TRUE(Input()->IsTouchSeen());
    EXPECT_TRUE(C_TInputProbe::TouchActive());
    EXPECT_EQ(QueuedPointer(),
              (QStringList{QStringLiteral("touch%1 %2@100,100").arg(int(QEvent::TouchBegin)).arg(ids[0]),
                           QStringLiteral("press 100,100 b1/1")}));
    const QPoint screen = Widget()->mapToGlobal(QPoint(100, 100));
    EXPECT_EQ(QCursor::pos(), screen);
    EXPECT_EQ(finger.m_screenX, screen.x());

    // A second finger takes slot 2 and moves no cursor.
    Forget();
    touch.stationary(5).press(6, QPoint(200, 150), Widget());
    Commit(touch);
    const QList<int> both = C_TEventManagerInputProbe::QueuedTouchIds(*m_events);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(Input()->FindFingerSlot(both[1]), 2);
    EXPECT_EQ(Fields(SlotAt(2)), QStringLiteral("xy 200,150 prev 200,150 d 0,0 pressed t1"));
    EXPECT_EQ(QCursor::pos(), screen);
    EXPECT_EQ(QueuedPointer().size(), 1);

    // TouchEnd: the next frame leaves every slot unpressed at no position.
    touch.release(5, QPoint(100, 100), Widget()).release(6, QPoint(200, 150), Widget());
    Commit(touch);
    EXPECT_FALSE(C_TInputProbe::TouchActive());
    Frame();
    for (int i = 0; i < C_TInput::kPointerCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(SlotAt(i).m_pressed);
        EXPECT_EQ(SlotAt(i).m_x, -99999);
        EXPECT_EQ(SlotAt(i).m_y, -99999);
    }
}

// A ninth finger gets no slot, but its event still reaches the queue; repeated ids and an
// update without a begin break nothing.
TEST_F(C_TInputTest, FingersPastEightGetNoSlot)
{
    QList<QTouchEvent::TouchPoint> points;
    for (int i = 0; i < 9; ++i) {
        QTouchEvent::TouchPoint point(100 + i);
        point.setState(Qt::TouchPointPressed);
        point.setPos(QPointF(10 * i, 20));
        points << point;
    }
    QTouchEvent nine(QEvent::TouchBegin, TouchScreen(), Qt::NoModifier, Qt::TouchPointPressed, points);
    QApplication::sendEvent(Widget(), &nine);
    for (int slot = 1; slot <= 8; ++slot) EXPECT_EQ(SlotAt(slot).m_id, 99 + slot) << slot;
    EXPECT_EQ(Input()->FindFingerSlot(108), -1);
    EXPECT_EQ(QueuedPointer(), QStringList{Queued().first()});
    EXPECT_TRUE(Queued().first().endsWith(QStringLiteral("108@80,20")));
    // Every touch slot pressed: no new finger is given one.
    EXPECT_EQ(Input()->GetFingerSlot(500), nullptr);
    EXPECT_EQ(Input()->GetFingerSlot(103), Input()->GetPointer(4));

    // Twelve points with repeated ids in an update that no begin opened.
    Input()->Init();
    Forget();
    QList<QTouchEvent::TouchPoint> twelve;
    for (int i = 0; i < 12; ++i) {
        QTouchEvent::TouchPoint point(i % 4);
        point.setState(i % 3 ? Qt::TouchPointMoved : Qt::TouchPointReleased);
        point.setPos(QPointF(1e9 * (i % 2 ? 1 : -1), i));
        point.setScreenPos(QPointF(-1e12, 1e12));
        twelve << point;
    }
    QTouchEvent update(QEvent::TouchUpdate, TouchScreen(), Qt::NoModifier, Qt::TouchPointMoved, twelve);
    QApplication::sendEvent(Widget(), &update);
    EXPECT_EQ(Queued().size(), 1);
    for (int slot = 1; slot <= 8; ++slot) EXPECT_LE(SlotAt(slot).m_transitions, 12) << slot;
    Frame();
    for (int slot = 0; slot < C_TInput::kPointerCount; ++slot) EXPECT_EQ(SlotAt(slot).m_transitions, 0) << slot;
}

// A cancelled touch leaves the touch active: the mouse stays ignored until a TouchEnd.
TEST_F(C_TInputTest, TouchCancelKeepsTheMouseIgnoredUntilTouchEnd)
{
    QTouchEvent::TouchPoint point(3);
    point.setState(Qt::TouchPointPressed);
    point.setPos(QPointF(40, 40));
    QTouchEvent begin(QEvent::TouchBegin, TouchScreen(), Qt::NoModifier, Qt::TouchPointPressed, {point});
    QApplication::sendEvent(Widget(), &begin);
    QTouchEvent cancel(QEvent::TouchCancel, TouchScreen(), Qt::NoModifier, Qt::TouchPointPressed, {point});
    QApplication::sendEvent(Widget(), &cancel);
    EXPECT_TRUE(C_TInputProbe::TouchActive());
    Forget();
    Press(QPointF(10, 10));
    EXPECT_TRUE(Queued().isEmpty());

    point.setState(Qt::TouchPointReleased);
    QTouchEvent end(QEvent::TouchEnd, TouchScreen(), Qt::NoModifier, Qt::TouchPointReleased, {point});
    QApplication::sendEvent(Widget(), &end);
    Forget();
    Press(QPointF(10, 10));
    EXPECT_EQ(Queued(), QStringList{QStringLiteral("press 10,10 b1/1")});
}

// Two single-finger taps make a double click only within 1.15 double-click intervals of
// the first press and less than 24 pixels from it.
TEST_F(C_TInputTest, TwoTapsMakeADoubleClickOnlyCloseInTimeAndPlace)
{
    QApplication::setDoubleClickInterval(400);
    struct S_TCase
    {
        int dx;
        qint64 secondAt;
        QString second;
    };
    const S_TCase cases[] = {
        {20, 459, QStringLiteral("double")},
        {20, 460, QStringLiteral("press")},
        {30, 100, QStringLiteral("press")},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.secondAt);
        SCOPED_TRACE(c.dx);
        Input()->Init();
        Forget();
        const qint64 start = m_clock->MonotonicMs();
        const QPoint first(200, 200);
        const QPoint second(200 + c.dx, 200);
        QTest::QTouchEventSequence touch = Touch();
        touch.press(1, first, Widget());
        Commit(touch);
        touch.release(1, first, Widget());
        Commit(touch);
        m_clock->Advance(start + c.secondAt - m_clock->MonotonicMs());
        touch.press(1, second, Widget());
        Commit(touch);
        touch.release(1, second, Widget());
        Commit(touch);
        QStringList mice;
        for (const QString& entry : QueuedPointer())
            if (!entry.startsWith(QLatin1String("touch"))) mice << entry.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(mice, (QStringList{"press", "release", c.second, "release"}));
        m_clock->Advance(5000);
    }
}

// A gesture is accepted and queued once, as a snapshot. (The application hands a widget
// only the gestures it grabbed, through an event of its own: this goes to the widget's
// event handler as that one does.)
TEST_F(C_TInputTest, GestureIsAcceptedAndQueuedOnce)
{
    QPanGesture pan;
    QGestureEvent gesture({&pan});
    gesture.ignore();
    EXPECT_TRUE(static_cast<QObject*>(Widget())->event(&gesture));
    EXPECT_TRUE(gesture.isAccepted());
    EXPECT_EQ(Queued(), QStringList{QStringLiteral("gesture")});
}

// Setting a commit string of the virtual keyboard changes nothing.
TEST_F(C_TInputTest, CommitStringChangesNothing)
{
    Press(QPointF(10, 10));
    const QString before = Fields(SlotAt(0));
    Forget();
    Input()->SetCommitString(QStringLiteral("x"));
    EXPECT_EQ(Fields(SlotAt(0)), before);
    EXPECT_TRUE(Queued().isEmpty());
    EXPECT_TRUE(m_events->GetPosted().mid(m_postedBefore).isEmpty());
    EXPECT_TRUE(TestSupport::Trace().isEmpty());
}

// A claimed finger slot logs the new finger; a pressed slot is never taken.
TEST_F(C_TInputTest, GetFingerSlotClaimsTheFirstUnpressedSlot)
{
    C_TInputProbe::Slot(1).m_pressed = true;
    C_TInputProbe::Slot(1).m_id = 4;
    EXPECT_EQ(Input()->GetFingerSlot(4), Input()->GetPointer(1));
    EXPECT_EQ(Input()->GetFingerSlot(9), Input()->GetPointer(2));
    EXPECT_EQ(SlotAt(2).m_id, 9);
    EXPECT_EQ(Input()->GetFingerSlot(9), Input()->GetPointer(2));
    EXPECT_EQ(Input()->TakeTypedText(), QString());
}

}  // namespace
