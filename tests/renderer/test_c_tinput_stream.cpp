// The input object under whole streams of Qt events through the widget: a click reaching a
// script through the real event manager, and a seeded random stream of mouse, wheel, key
// and touch events with the slot rules checked after every frame.
#include "../olk/c_tinputworld.h"

#include "c_tinput.h"
#include "c_tinputprobe.h"

#include <QKeyEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>

#include <climits>
#include <random>

namespace {

class C_TInputStreamTest : public C_TInputWorld
{
};

// A QTest click over a focusable sprite: the sprite's script hears it enter, the press,
// then the click.
TEST_F(C_TInputStreamTest, AClickReachesTheSpritesScript)
{
    UseScripts();
    const quint32 sprite = Sprite(kLocal + 1, 0, 0)->GetID();
    Steps(2);
    Deliver();
    Forget();
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::NoModifier, P());
    Pump();
    EXPECT_EQ(C_TInputProbe::Slot(0).m_transitions, 2);
    Deliver();
    EXPECT_EQ(Heard(sprite), (QStringList{"MouseEnter(0,0)", "MousePress(1,0,0)", "OnClick(1,0,0)"}));
}

// Random events of every kind, out-of-range values included: after every frame no slot has
// transitions left, and a TouchEnd since the last frame leaves no slot pressed.
TEST_F(C_TInputStreamTest, ASeededRandomStreamKeepsTheSlotRules)
{
    std::mt19937 random(20261219);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto coordinate = [&]() -> double {
        switch (pick(0, 5)) {
        case 0: return -1e9;
        case 1: return 1e9;
        case 2: return pick(-50, -1);
        default: return pick(0, 850);
        }
    };
    QTouchDevice* device = QTest::createTouchDevice();
    QList<int> down;  // touch ids held
    bool touchEnded = false;
    for (int event = 0; event < 4000; ++event) {
        const QPointF at(coordinate(), coordinate());
        switch (pick(0, 9)) {
        case 0:
        case 1: {
            static const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                 QEvent::MouseButtonDblClick, QEvent::MouseMove};
            const QEvent::Type type = types[pick(0, 3)];
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton
                                           : pick(0, 3)              ? Qt::LeftButton
                                                                     : Qt::RightButton;
            const Qt::MouseButtons buttons = pick(0, 1) ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent mouse(type, at, at, at, button, buttons, Qt::NoModifier,
                              pick(0, 4) ? Qt::MouseEventNotSynthesized : Qt::MouseEventSynthesizedBySystem);
            QApplication::sendEvent(Widget(), &mouse);
            break;
        }
        case 2: {
            static const int deltas[] = {INT_MIN, INT_MAX, -120, 120, 240, -60, 0, 1};
            QWheelEvent wheel(at, at, QPoint(), QPoint(pick(-240, 240), deltas[pick(0, 7)]), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(Widget(), &wheel);
            break;
        }
        case 3: {
            static const int keys[] = {0, Qt::Key_A, Qt::Key_Tab, Qt::Key_Control, Qt::Key_Copy, -1, 0x7fffffff};
            QKeyEvent key(pick(0, 1) ? QEvent::KeyPress : QEvent::KeyRelease, keys[pick(0, 6)],
                          pick(0, 1) ? Qt::ControlModifier : Qt::NoModifier, QStringLiteral("k"), pick(0, 1) == 1);
            QApplication::sendEvent(Widget(), &key);
            break;
        }
        case 4:
        case 5:
        case 6: {
            // A touch event of 1 to 12 points, ids repeated at times, with or without a begin.
            QList<QTouchEvent::TouchPoint> points;
            const int count = pick(1, 12);
            const bool ending = pick(0, 4) == 0;
            QEvent::Type type = down.isEmpty() && pick(0, 3) ? QEvent::TouchBegin : QEvent::TouchUpdate;
            if (ending) type = QEvent::TouchEnd;
            if (pick(0, 20) == 0) type = QEvent::TouchCancel;
            Qt::TouchPointStates states;
            for (int i = 0; i < count; ++i) {
                QTouchEvent::TouchPoint point(pick(0, 14));
                const Qt::TouchPointState state = ending ? Qt::TouchPointReleased
                                                         : static_cast<Qt::TouchPointState>(1 << pick(0, 3));
                point.setState(state);
                point.setPos(QPointF(coordinate(), coordinate()));
                point.setScreenPos(point.pos());
                states |= state;
                points << point;
            }
            QTouchEvent touch(type, device, Qt::NoModifier, states, points);
            QApplication::sendEvent(Widget(), &touch);
            if (type == QEvent::TouchEnd) {
                down.clear();
                touchEnded = true;
            } else {
                for (const QTouchEvent::TouchPoint& point : points) down << point.id();
            }
            break;
        }
        default: {
            Input()->UpdateFrame();
            for (int slot = 0; slot < C_TInput::kPointerCount; ++slot) {
                const S_TPointerSlot& s = *Input()->GetPointer(slot);
                ASSERT_EQ(s.m_transitions, 0) << "event " << event << ", slot " << slot;
                if (touchEnded) {
                    ASSERT_FALSE(s.m_pressed) << "event " << event << ", slot " << slot;
                }
            }
            touchEnded = false;
            Run();
            break;
        }
        }
    }
    Run();
}

}  // namespace
