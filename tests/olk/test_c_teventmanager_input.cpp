// Pointer input to script events: the mouse in slot 0 (press, move, click, drag by moving or
// holding, double click, hover), the frames positions arrive in, the copies to registered
// items, touch points, gestures and the input that should be refused quietly. The last cases
// take the real routes: a Sprite's script methods see the same sequences.
#include "c_tinputworld.h"

#include <atomic>
#include <functional>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace test_c_teventmanager_input {

class EventManagerInput : public C_TInputWorld
{
protected:
    void SetUp() override
    {
        C_TInputWorld::SetUp();
        S = Layer(kLocal + 1, 0, 0)->GetID();
        Steps(2);
        TestLogLines::TakeLevelAndText();
    }
    quint32 S = 0;
};

TEST_F(EventManagerInput, APressLogsEntersThenPresses)
{
    Press(P());
    Run();
    EXPECT_EQ(To(S), QStringList({"MouseEnter(0,0)", "MousePress(1,0,0)"}));
    const QString line = QStringLiteral("LOG1 C_TEventManager::MouseEventToTEvent() pressed on %1 at 400, 300").arg(S);
    EXPECT_EQ(TestLogLines::TakeLevelAndText().filter(QStringLiteral("MouseEventToTEvent")), QStringList({line}));
    EXPECT_EQ(C_TEventManagerInputProbe::Pressed(*m_events, 0), S);
    EXPECT_EQ(C_TEventManagerInputProbe::Hover(*m_events, 0), S);
}

// A move of at most 7 pixels (Manhattan) keeps the click; one more starts the drag.
TEST_F(EventManagerInput, AMoveWithinSevenPixelsClicksBeyondItDrags)
{
    struct Case {
        QPoint offset;
        QStringList expected;
    };
    const Case cases[] = {
        {{4, 3}, {"MousePress(1,0,0)", "MouseMove(4,3)", "OnClick(1,4,3)"}},
        {{5, 3}, {"MousePress(1,0,0)", "OnDrag(1,0,0)", "MouseUp(1,5,3)"}},
        {{-3, -4}, {"MousePress(1,0,0)", "MouseMove(-3,-4)", "OnClick(1,-3,-4)"}},
        {{0, -8}, {"MousePress(1,0,0)", "OnDrag(1,0,0)", "MouseUp(1,0,-8)"}},
    };
    for (const Case& c : cases) {
        m_delivered.clear();
        Press(P());
        Run();
        MoveTo(P(c.offset.x(), c.offset.y()));
        Run();
        Release(P(c.offset.x(), c.offset.y()));
        Run();
        QStringList got = To(S);
        got.removeAll(QStringLiteral("MouseEnter(0,0)"));
        EXPECT_EQ(got, c.expected) << c.offset.x() << "," << c.offset.y();
        EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
    }
}

// The click radius is 12 until a Reset that follows touch input, then 24.
TEST_F(EventManagerInput, ClickRadiusWidensAtTheResetAfterTouchInput)
{
    const auto clickAt13 = [this] {
        m_delivered.clear();
        Press(P());
        Release(P(13, 0));
        Run();
        return To(S).last();
    };
    EXPECT_EQ(clickAt13(), QStringLiteral("MouseUp(1,13,0)"));
    C_TInputProbe::SetTouchSeen(true);
    EXPECT_EQ(clickAt13(), QStringLiteral("MouseUp(1,13,0)")) << "not before the Reset";
    EXPECT_EQ(C_TEventManagerInputProbe::ClickRadius(*m_events), 12);
    m_events->ResetInput();
    EXPECT_EQ(C_TEventManagerInputProbe::ClickRadius(*m_events), 24);
    EXPECT_EQ(clickAt13(), QStringLiteral("OnClick(1,13,0)"));
}

// Buttons other than the left one press and release only, numbered as scripts know them.
TEST_F(EventManagerInput, OtherButtonsPressAndReleaseOnly)
{
    const struct {
        Qt::MouseButton button;
        int number;
    } cases[] = {{Qt::RightButton, 2}, {Qt::MiddleButton, 3}, {Qt::BackButton, 8}, {Qt::ForwardButton, 16}};
    for (const auto& c : cases) {
        m_delivered.clear();
        Press(P(), c.button);
        Release(P(), c.button);
        Run();
        QStringList got = To(S);
        got.removeAll(QStringLiteral("MouseEnter(0,0)"));
        EXPECT_EQ(got, QStringList({QStringLiteral("MousePress(%1,0,0)").arg(c.number),
                                    QStringLiteral("MouseUp(%1,0,0)").arg(c.number)}))
            << c.number;
        EXPECT_EQ(C_TEventManagerInputProbe::Pressed(*m_events, 0), 0u) << "only the left button presses an item";
        EXPECT_FALSE(C_TEventManagerInputProbe::PressHeld(*m_events, 0));
    }
}

// The second release ends a double click when it comes less than half the interval (200 ms)
// after Qt's double-click event.
TEST_F(EventManagerInput, DoubleClickEndsWithinHalfTheInterval)
{
    for (const int after : {199, 200}) {
        m_delivered.clear();
        m_clock->Advance(1000);
        Press(P());
        Release(P());
        Run();
        DoubleClick(P());
        Run();
        m_clock->Advance(after);
        Release(P());
        Run();
        QStringList got = To(S);
        got.removeAll(QStringLiteral("MouseEnter(0,0)"));
        const QString last = after < 200 ? QStringLiteral("MouseDblClick(1,0,0)") : QStringLiteral("MouseUp(1,0,0)");
        EXPECT_EQ(got, QStringList({"MousePress(1,0,0)", "OnClick(1,0,0)", last})) << after;
    }
    // The interval is read at each use.
    QApplication::setDoubleClickInterval(1000);
    m_delivered.clear();
    DoubleClick(P());
    Run();
    m_clock->Advance(450);
    Release(P());
    Run();
    EXPECT_EQ(To(S), QStringList({"MouseDblClick(1,0,0)"}));
}

TEST_F(EventManagerInput, OnlyTheNewestMoveOfAStepCounts)
{
    Press(P(-100, -100));
    for (int i = 1; i <= 10; ++i) MoveTo(P(i, 2 * i), Qt::NoButton);
    Release(P(10, 20));
    Run();
    // The press and the release keep their places around the one move.
    EXPECT_EQ(To(S), QStringList({"MouseEnter(10,20)", "MouseMove(10,20)", "MouseUp(1,10,20)"}));
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(*m_events), 0u);
}

// Positions reach scripts in the item's own frame: its scene position and angle, through
// its parents.
TEST_F(EventManagerInput, PositionsArriveInTheItemsFrame)
{
    const quint32 turned = Layer(kLocal + 2, 200, 0, true, true, 180)->GetID();
    const quint32 parent = Layer(kLocal + 3, -200, 100, false, false, 90)->GetID();
    const quint32 child = Layer(kLocal + 4, 20, 0, true, true, 0, parent)->GetID();
    Steps(2);
    Press(P(210, 0));
    Release(P(210, 0));
    Run();
    EXPECT_EQ(To(turned).mid(1), QStringList({"MousePress(1,-10,0)", "OnClick(1,-10,0)"}));
    // The child stands at scene (-200, 120); a point 5 right and 10 below it, seen from a frame
    // turned by 90 degrees.
    m_delivered.clear();
    Press(P(-195, 130));
    Run();
    EXPECT_EQ(To(child).mid(1), QStringList({"MousePress(1,10,-5)"}));
}

TEST_F(EventManagerInput, AHeldPressDragsAfterTheIntervalAndLongTouchesAfter500)
{
    const quint32 container = Layer(kLocal + 9, 300, 200, false, false)->GetID();
    Steps(2);
    const qint64 pressedAt = C_TClock::MonotonicMs();
    Press(P());
    Run();
    const auto heldAt = [this, pressedAt](qint64 ms) {
        m_clock->Advance(pressedAt + ms - C_TClock::MonotonicMs());
        const int before = m_events->GetPosted().size();
        m_events->PostHeldPresses();
        QStringList out;
        const QList<TEvent> posted = m_events->GetPosted();
        for (int i = before; i < posted.size(); ++i) out << Describe(posted[i]) + "#" + QString::number(posted[i].m_itemId);
        return out;
    };
    const QString drag = QStringLiteral("OnDrag(1,0,0)#%1").arg(S);
    const QString longTouch = QStringLiteral("MouseLongTouch(0,0,0)#%1").arg(S);
    EXPECT_EQ(heldAt(400), QStringList());
    EXPECT_EQ(heldAt(401), QStringList({drag}));
    EXPECT_EQ(heldAt(500), QStringList({drag}));
    EXPECT_EQ(heldAt(501), QStringList({drag, longTouch}));
    EXPECT_EQ(heldAt(531), QStringList({drag, longTouch})) << "on every step";
    // A script's StartDrag stops both.
    m_events->SetDragContainer(0, container);
    m_events->StartDrag(S, QPointF(0, 0), 0);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), S);
    EXPECT_EQ(heldAt(561), QStringList());
}

TEST_F(EventManagerInput, AHeldPressEndsAtTheReleaseOrWhenThePointerLeaves)
{
    const quint32 other = Layer(kLocal + 2, 200, 0)->GetID();
    Steps(2);
    Press(P());
    Run();
    m_clock->Advance(600);
    MoveTo(P(2, 0));
    Run();
    const int posted = m_events->GetPosted().size();
    m_events->PostHeldPresses();
    EXPECT_EQ(m_events->GetPosted().size(), posted + 2);
    Release(P(2, 0));
    Run();
    m_events->PostHeldPresses();
    EXPECT_EQ(m_events->GetPosted().size(), posted + 2);

    Press(P());
    Run();
    // Over another item (no drag: the button is not held), the press is not held still.
    MoveTo(P(200, 0), Qt::NoButton);
    Run();
    EXPECT_EQ(C_TEventManagerInputProbe::Hover(*m_events, 0), other);
    m_clock->Advance(600);
    m_events->PostHeldPresses();
    EXPECT_EQ(m_events->GetPosted().size(), posted + 2);
}

// Without FLAG_MOVE no drag starts; without FLAG_FOCUS the pointer is over nothing.
TEST_F(EventManagerInput, FlagsDecideDragsAndHits)
{
    const quint32 fixed = Layer(kLocal + 2, 200, 0, true, false)->GetID();
    const quint32 unfocused = Layer(kLocal + 3, -200, 0, false, true)->GetID();
    Steps(2);
    Press(P(200, 0));
    Run();
    MoveTo(P(230, 0));
    Run();
    m_clock->Advance(1000);
    m_events->PostHeldPresses();
    Release(P(230, 0));
    Run();
    EXPECT_EQ(To(fixed), QStringList({"MouseEnter(0,0)", "MousePress(1,0,0)", "MouseMove(30,0)", "MouseUp(1,30,0)"}));
    EXPECT_TRUE(Posted(TScriptEvent::OnDrag).isEmpty());

    m_delivered.clear();
    Press(P(-200, 0));
    MoveTo(P(-170, 0));
    Release(P(-170, 0));
    Run();
    EXPECT_TRUE(To(unfocused).isEmpty());
    EXPECT_EQ(ItemDeliveries(), 1) << "only the MouseLeave of the item left";
}

TEST_F(EventManagerInput, HoverLeavesTheOldItemAndEntersTheNew)
{
    const quint32 other = Layer(kLocal + 2, 200, 0)->GetID();
    Steps(2);
    MoveTo(P(), Qt::NoButton);
    Run();
    MoveTo(P(190, 0), Qt::NoButton);
    Run();
    MoveTo(P(500, 250), Qt::NoButton);
    Run();
    EXPECT_EQ(To(S), QStringList({"MouseEnter(0,0)", "MouseMove(0,0)", "MouseLeave(190,0)"}));
    EXPECT_EQ(To(other), QStringList({"MouseEnter(-10,0)", "MouseMove(-10,0)", "MouseLeave(300,250)"}));
    // A hovered item that went gets no MouseLeave.
    MoveTo(P(), Qt::NoButton);
    Run();
    m_delivered.clear();
    ASSERT_TRUE(m_manager->DeleteItem(S));
    Steps(1);
    m_delivered.clear();
    MoveTo(P(200, 0), Qt::NoButton);
    Run();
    EXPECT_TRUE(To(S).isEmpty());
    EXPECT_EQ(To(other), QStringList({"MouseEnter(0,0)", "MouseMove(0,0)"}));
}

TEST_F(EventManagerInput, RegisteredItemsGetCopiesInTheirOwnFrame)
{
    const quint32 R = Layer(kLocal + 2, 200, 0)->GetID();
    Steps(2);
    m_events->RegisterItemEvent(TScriptEvent::MousePress, R);
    m_events->RegisterItemEvent(TScriptEvent::OnClick, R);
    m_events->RegisterItemEvent(TScriptEvent::OnClick, S);
    for (const bool handled : {true, false}) {
        m_delivered.clear();
        m_answer = [this, handled](const TEvent& e) { return e.m_itemId == S && e.m_type == TScriptEvent::OnClick && handled; };
        Press(P());
        Release(P());
        Run();
        EXPECT_EQ(To(R), QStringList({"MousePress(1,-200,0)", QStringLiteral("ClickSomewhere(1,%1)").arg(handled ? "true" : "false")}));
        // The clicked item, registered too, gets no copy of its own click.
        EXPECT_EQ(To(S).filter(QStringLiteral("ClickSomewhere")), QStringList());
    }
    // A click on empty space reaches nobody but the registered items.
    m_delivered.clear();
    m_answer = nullptr;
    Press(P(-300, -250));
    Release(P(-300, -250));
    Run();
    EXPECT_EQ(To(R), QStringList({"MousePress(1,-500,-250)", "ClickSomewhere(1,false)"}));
    EXPECT_EQ(To(S), QStringList({"MouseLeave(-300,-250)", "ClickSomewhere(1,false)"}));
    EXPECT_EQ(Unaddressed(TScriptEvent::OnClick), 1);
    // A registered item that went is skipped.
    ASSERT_TRUE(m_manager->DeleteItem(R));
    Steps(1);
    m_delivered.clear();
    Press(P());
    Release(P());
    Run();
    EXPECT_TRUE(To(R).isEmpty());
    EXPECT_TRUE(m_events->RegisteredItemsFor(TScriptEvent::MousePress).isEmpty());
}

// Touch reaches only the items registered for the code; the touched one sees the hover.
TEST_F(EventManagerInput, TouchReachesRegisteredItemsOnly)
{
    const quint32 R = Layer(kLocal + 2, 200, 0)->GetID();
    Steps(2);
    Finger(2, 7);
    m_events->RegisterItemEvent(TScriptEvent::TouchPress, R);
    m_events->RegisterItemEvent(TScriptEvent::OnClick, R);
    Touch(QEvent::TouchBegin, 7, Qt::TouchPointPressed, P());
    Run();
    EXPECT_EQ(To(S), QStringList({"MouseEnter(0,0)"}));
    EXPECT_EQ(To(R), QStringList({"TouchPress(3,-200,0)"}));
    const QStringList log = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(log.filter(QStringLiteral("TouchPress on ")), QStringList({QStringLiteral("LOG1 TouchPress on %1").arg(S)}));
    EXPECT_EQ(log.filter(QStringLiteral("TouchPointToTEvent() pressed")),
              QStringList({QStringLiteral("LOG1 C_TEventManager::TouchPointToTEvent() pressed on %1 at 400, 300").arg(S)}));

    m_delivered.clear();
    Touch(QEvent::TouchEnd, 7, Qt::TouchPointReleased, P(3, 0));
    Run();
    EXPECT_EQ(To(R), QStringList({"ClickSomewhere(3,false)"}));
    EXPECT_TRUE(To(S).isEmpty());
    // A point whose id has no slot is skipped.
    m_delivered.clear();
    Touch(QEvent::TouchBegin, 9, Qt::TouchPointPressed, P());
    Touch(QEvent::TouchCancel, -1, Qt::TouchPointReleased, P());
    Run();
    EXPECT_TRUE(m_delivered.isEmpty());
}

TEST_F(EventManagerInput, TouchDragsDoubleTapsAndUsesTheTouchDepth)
{
    Finger(3, 11);
    m_events->RegisterItemEvent(TScriptEvent::OnDrag, S);
    m_events->RegisterItemEvent(TScriptEvent::TouchDblTap, S);
    Touch(QEvent::TouchBegin, 11, Qt::TouchPointPressed, P());
    Touch(QEvent::TouchUpdate, 11, Qt::TouchPointMoved, P(8, 0));
    Run();
    // The copy carries the point it was made at, as every touch copy does.
    EXPECT_EQ(To(S), QStringList({"MouseEnter(0,0)", "OnDrag(4,8,0)"}));
    Touch(QEvent::TouchEnd, 11, Qt::TouchPointReleased, P(8, 0));
    Run();
    m_clock->Advance(100);
    m_delivered.clear();
    Touch(QEvent::TouchBegin, 11, Qt::TouchPointPressed, P());
    Touch(QEvent::TouchEnd, 11, Qt::TouchPointReleased, P());
    Run();
    EXPECT_EQ(To(S), QStringList({"TouchDblTap(4,0,0)"}));
    // An object at the hand's depth is under a finger, not under the mouse.
    MoveTo(P(), Qt::NoButton);
    Run();
    ASSERT_EQ(C_TEventManagerInputProbe::Hover(*m_events, 0), S);
    C_TSceneObject* object = Item(S)->GetSceneObject();
    object->SetZValue(C_TScene::kHitTestZLimit + 10);
    MoveTo(P(1, 0), Qt::NoButton);
    Run();
    EXPECT_EQ(C_TEventManagerInputProbe::Hover(*m_events, 0), 0u);
    // A tap on empty space first: the double tap above left its press named.
    m_clock->Advance(1000);
    Touch(QEvent::TouchBegin, 11, Qt::TouchPointPressed, P(-300, -250));
    Touch(QEvent::TouchEnd, 11, Qt::TouchPointReleased, P(-300, -250));
    Run();
    m_clock->Advance(1000);
    ASSERT_EQ(C_TEventManagerInputProbe::Pressed(*m_events, 3), 0u);
    Touch(QEvent::TouchBegin, 11, Qt::TouchPointPressed, P());
    Run();
    EXPECT_EQ(C_TEventManagerInputProbe::Pressed(*m_events, 3), S);
}

TEST_F(EventManagerInput, GesturesGoToTheItemUnderTheHotSpot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        S_TGestureState state;
        QString expected;
    };
    const auto gesture = [this](Qt::GestureType type) { return Gesture(type); };
    const S_TGestureState pinch = Pinch(1.5, -30);
    const S_TGestureState pan = Pan(QPointF(4, -2), 0.5);
    S_TGestureState swipe = gesture(Qt::SwipeGesture);
    swipe.m_swipeAngle = 90;
    swipe.m_horizontalDirection = 1;
    swipe.m_verticalDirection = 3;
    const S_TGestureState wild = Pinch(nan, -inf);
    const S_TGestureState noHotSpot = Gesture(Qt::TapGesture, false);
    const Case cases[] = {
        {pinch, "27(0,0,1.5,-30)"},
        {pan, "26(0,0,4,-2,0.5)"},
        {swipe, "28(0,0,90,1,3)"},
        {gesture(Qt::TapGesture), "24(0,0)"},
        {gesture(Qt::TapAndHoldGesture), "25(0,0)"},
        {wild, "27(0,0,nan,-inf)"},
        {gesture(Qt::CustomGesture), "0(0,0)"},
    };
    for (const Case& c : cases) {
        m_delivered.clear();
        m_events->PushMouseEvent(new C_TGestureSnapshot({c.state}));
        Run();
        EXPECT_EQ(To(S), QStringList({c.expected}));
    }
    m_delivered.clear();
    m_events->PushMouseEvent(new C_TGestureSnapshot({noHotSpot, pinch}));
    Run();
    EXPECT_EQ(To(S), QStringList({"27(0,0,1.5,-30)"})) << "a gesture without hot spot gives nothing";
}

TEST_F(EventManagerInput, BadInputIsSkippedWithItsLine)
{
    m_events->PushMouseEvent(nullptr);
    Press(P(-5000, 99999));
    Release(P(-5000, 99999));
    Touch(QEvent::TouchBegin, 1234, Qt::TouchPointPressed, P());
    m_events->PushMouseEvent(new QEvent(QEvent::KeyPress));
    Press(P());
    Run();
    EXPECT_EQ(TestLogLines::TakeLevelAndText().filter(QStringLiteral("Event is NULL")),
              QStringList({"ERROR ManageSystemEvents() Event is NULL"}));
    EXPECT_EQ(To(S), QStringList({"MouseEnter(0,0)", "MousePress(1,0,0)"})) << "the rest is still converted";
    // Drags of slots outside 0 to 8 and containers there are ignored.
    m_events->StartDrag(S, QPointF(1, 1), 9);
    m_events->StartDrag(S, QPointF(1, 1), -1);
    m_events->SetDragContainer(9, S);
    EXPECT_EQ(m_events->GetDragContainer(9), 0u);
    m_events->ReleaseDraggedItem(42);
    m_events->EndDrag(S, QPointF(), 9);
    EXPECT_EQ(C_TEventManagerInputProbe::Dragged(*m_events, 0), 0u);
}

TEST_F(EventManagerInput, ResetInputDropsQueuedInputAndClearsSlots)
{
    const quint32 container = Layer(kLocal + 2, 200, 0)->GetID();
    m_events->SetDragContainer(0, container);
    m_events->SetDragContainer(5, container);
    Press(P());
    Run();
    Release(P());
    Press(P());
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(*m_events), 2u);
    m_events->ResetInput();
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(*m_events), 0u);
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
    EXPECT_EQ(C_TEventManagerInputProbe::Hover(*m_events, 0), 0u);
    EXPECT_EQ(m_events->GetDragContainer(0), 0u);
    EXPECT_EQ(m_events->GetDragContainer(5), 0u);
    m_delivered.clear();
    Run();
    EXPECT_TRUE(m_delivered.isEmpty());
}

// A Reset from a handler drops the rest of the step's input.
TEST_F(EventManagerInput, AResetFromAHandlerDropsTheRestOfTheStep)
{
    m_answer = [this](const TEvent& e) {
        if (e.m_type == TScriptEvent::MousePress) m_events->ResetInput();
        return false;
    };
    Press(P());
    Release(P());
    Run();
    EXPECT_EQ(To(S), QStringList({"MouseEnter(0,0)", "MousePress(1,0,0)"}));
    EXPECT_TRUE(C_TEventManagerInputProbe::AllIdle(*m_events));
}

// Copies come from any thread while the GUI thread converts: none is lost or converted twice.
TEST_F(EventManagerInput, CopiesPushedFromFourThreadsAreEachConvertedOnce)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, &done] {
            for (int i = 0; i < kEach; ++i) Press(P(), Qt::RightButton);
            ++done;
        });
    while (done.load() < kThreads) Run();
    for (std::thread& thread : threads) thread.join();
    Run();
    EXPECT_EQ(To(S).count(QStringLiteral("MousePress(2,0,0)")), kThreads * kEach);
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(*m_events), 0u);
}


// ---- the same sequences as a Sprite's script methods see them

class EventManagerInputScripts : public C_TInputWorld
{
protected:
    void SetUp() override
    {
        C_TInputWorld::SetUp();
        if (HasFatalFailure()) return;
        UseScripts();
        S = Sprite(kLocal + 1, 0, 0)->GetID();
        R = Sprite(kLocal + 2, 200, 0)->GetID();
        Steps(2);
        Deliver();
        Forget();
    }
    quint32 S = 0;
    quint32 R = 0;  // registers from its script where a case says so
};

TEST_F(EventManagerInputScripts, ASpritesMethodsSeeEachMouseGesture)
{
    struct Case {
        const char* name;
        std::function<void()> gesture;
        QStringList expected;
        bool idleAfter = true;
    };
    const auto press = [this](const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        Press(at, button);
        Deliver();
    };
    const auto release = [this](const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
        Release(at, button);
        Deliver();
    };
    const auto move = [this](const QPoint& at) {
        MoveTo(at);
        Deliver();
    };
    // A click, Qt's double-click event, then the second release that much later.
    const auto doubleClick = [&](int secondReleaseAfter) {
        m_clock->Advance(1000);
        press(P());
        release(P());
        DoubleClick(P());
        Deliver();
        m_clock->Advance(secondReleaseAfter);
        release(P());
    };
    const Case cases[] = {
        {"press", [&] { press(P()); }, {"MouseEnter(0,0)", "MousePress(1,0,0)"}, false},
        {"click", [&] { release(P()); }, {"OnClick(1,0,0)"}},
        {"click after a small move", [&] { press(P()); move(P(4, 3)); release(P(4, 3)); },
         {"MousePress(1,0,0)", "MouseMove(4,3)", "OnClick(1,4,3)"}},
        {"drag by moving", [&] { press(P()); move(P(5, 3)); release(P(5, 3)); },
         {"MousePress(1,0,0)", "OnDrag(1,0,0)", "MouseUp(1,5,3)"}},
        {"release 13 away", [&] { press(P()); release(P(13, 0)); }, {"MousePress(1,0,0)", "MouseUp(1,13,0)"}},
        {"right button", [&] { press(P(), Qt::RightButton); release(P(), Qt::RightButton); },
         {"MousePress(2,0,0)", "MouseUp(2,0,0)"}},
        {"double click", [&] { doubleClick(199); }, {"MousePress(1,0,0)", "OnClick(1,0,0)", "MouseDblClick(1,0,0)"}},
        {"late second release", [&] { doubleClick(200); }, {"MousePress(1,0,0)", "OnClick(1,0,0)", "MouseUp(1,0,0)"}},
        {"ten moves in one step",
         [&] {
             for (int i = 1; i <= 10; ++i) MoveTo(P(i, 2 * i), Qt::NoButton);
             Deliver();
         },
         {"MouseMove(10,20)"}},
        {"leaving", [&] { MoveTo(P(-300, -250), Qt::NoButton); Deliver(); }, {"MouseLeave(-300,-250)"}},
    };
    for (const Case& c : cases) {
        Forget();
        c.gesture();
        EXPECT_EQ(Heard(S), c.expected) << c.name;
        EXPECT_EQ(C_TEventManagerInputProbe::AllIdle(*m_events), c.idleAfter) << c.name;
    }
    EXPECT_TRUE(Heard(R).isEmpty());
}

// Positions reach the script in the item's own frame.
TEST_F(EventManagerInputScripts, ATurnedSpriteHearsPositionsInItsOwnFrame)
{
    const quint32 turned = Sprite(kLocal + 3, -200, 0, true, true, 180)->GetID();
    Steps(2);
    Press(P(-190, 0));
    Release(P(-190, 0));
    Deliver();
    EXPECT_EQ(Heard(turned), QStringList({"MouseEnter(-10,0)", "MousePress(1,-10,0)", "OnClick(1,-10,0)"}));
}

// R asks for copies through its script object; the clicked item's script answer reaches R.
TEST_F(EventManagerInputScripts, RegisteredScriptsGetCopiesAndTheClickedItemsAnswer)
{
    ASSERT_EQ(Script(QStringLiteral("copies = OLK.Sprite(%1, true)\n"
                                    "copies:RegisterEvent(EventMousePress); copies:RegisterEvent(EventClick)")
                         .arg(R)
                         .toUtf8()),
              QString());
    // "return 0" is a true answer, no return value a false one.
    for (const char* answer : {"0", "nil"}) {
        ASSERT_EQ(Script(QByteArray("ANSWERS.OnClick = ") + answer), QString());
        Forget();
        Press(P());
        Release(P());
        Deliver();
        EXPECT_EQ(Heard(S).filter(QStringLiteral("OnClick")), QStringList({"OnClick(1,0,0)"})) << answer;
        const QString handled = QString::fromLatin1(answer) == QLatin1String("0") ? "true" : "false";
        EXPECT_EQ(Heard(R), QStringList({"MousePress(1,-200,0)", "ClickSomewhere(1," + handled + ")"})) << answer;
    }
    // A click on empty space reaches nobody but R.
    Forget();
    Press(P(-300, -250));
    Release(P(-300, -250));
    Deliver();
    EXPECT_EQ(Heard(R), QStringList({"MousePress(1,-500,-250)", "ClickSomewhere(1,false)"}));
    EXPECT_EQ(Heard(S), QStringList({"MouseLeave(-300,-250)"}));
    // Unregistered, R hears nothing more.
    ASSERT_EQ(Script("copies:UnregisterEvent(EventMousePress); copies:UnregisterEvent(EventClick)"), QString());
    Forget();
    Press(P());
    Release(P());
    Deliver();
    EXPECT_TRUE(Heard(R).isEmpty());
}

// A finger on S: S's script hears only the hover change; R, registered for touch presses and
// clicks, hears the press and the tap.
TEST_F(EventManagerInputScripts, TouchReachesOnlyTheRegisteredScripts)
{
    Finger(2, 7);
    ASSERT_EQ(Script(QStringLiteral("copies = OLK.Sprite(%1, true)\n"
                                    "copies:RegisterEvent(EventTouchPress); copies:RegisterEvent(EventClick)")
                         .arg(R)
                         .toUtf8()),
              QString());
    Touch(QEvent::TouchBegin, 7, Qt::TouchPointPressed, P());
    Deliver();
    EXPECT_EQ(Heard(S), QStringList({"MouseEnter(0,0)"}));
    EXPECT_EQ(Heard(R), QStringList({"TouchPress(3,-200,0)"}));
    Forget();
    Touch(QEvent::TouchEnd, 7, Qt::TouchPointReleased, P(3, 0));
    // A point whose id has no slot is skipped.
    Touch(QEvent::TouchBegin, 9, Qt::TouchPointPressed, P());
    Deliver();
    EXPECT_TRUE(Heard(S).isEmpty());
    EXPECT_EQ(Heard(R), QStringList({"ClickSomewhere(3,false)"}));
}

TEST_F(EventManagerInputScripts, GesturesReachTheSpriteUnderTheHotSpotWithTheirValues)
{
    m_events->PushMouseEvent(new C_TGestureSnapshot({Pinch(1.5, -30)}));
    m_events->PushMouseEvent(new C_TGestureSnapshot({Pan(QPointF(1, 1), 0.5, false)}));
    m_events->PushMouseEvent(new C_TGestureSnapshot({Pan(QPointF(4, -2), 0.5)}));
    Deliver();
    EXPECT_EQ(Heard(S), QStringList({"GesturePinch(0,0,1.5,-30)", "GesturePan(0,0,4,-2,0.5)"}));
}

}  // namespace test_c_teventmanager_input
