// The renderer widget's frame bookkeeping, dirty region and the routing of its events, with
// the controller that owns the input object, the event queue and the GUI.
#include "c_tdataholder.h"
#include "c_teventmanager.h"
#include "c_teventmanagerinputprobe.h"
#include "c_tinput.h"
#include "c_tmain.h"
#include "c_trecordingadmingui.h"
#include "c_trenderer2dqtsoft.h"
#include "c_ttestclock.h"
#include "c_tcalltracerecorder.h"
#include "tcontrollerreset.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGestureEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTouchEvent>

namespace renderer_widget_test {

class C_TRendererWidgetTest : public ::testing::Test
{
protected:
    ~C_TRendererWidgetTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        TestSupport::MarkHome();
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui, nullptr, false);
        m_widget = C_TRenderer2DQtSoft::GetInstance();
        if (!m_widget) m_widget = C_TRenderer2DQtSoft::Create();
        ASSERT_NE(m_widget, nullptr);
    }
    // One frame's end as the display runs it: whether the frame repainted in full.
    bool Frame()
    {
        const bool full = m_widget->IsFullRepaint();
        m_widget->EndFrame();
        return full;
    }
    void Resize()
    {
        QResizeEvent resize(QSize(640, 480), QSize(800, 600));
        QCoreApplication::sendEvent(m_widget, &resize);
    }
    // The widget as Qt hands it events: its event() returns whether it handled one.
    QObject* Receiver() const { return m_widget; }
    QStringList Trace(const QString& prefix) const { return TestSupport::Trace().filter(prefix); }
    QList<TEvent> Posted(int type) const
    {
        QList<TEvent> out;
        for (const TEvent& e : m_main->GetEventManager()->GetPosted())
            if (e.m_type == type) out << e;
        return out;
    }

    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TRenderer2DQtSoft* m_widget = nullptr;
};

// A fresh widget and every request repaint three frames in full; a request in the middle
// of a sequence starts the three again.
TEST_F(C_TRendererWidgetTest, FullRepaintsLastThreeFramesAfterEachRequest)
{
    struct S_TCase
    {
        int resizeAfter;  // frames painted before the resize; -1 for none
        QList<bool> full;
    };
    const S_TCase cases[] = {
        {-1, {true, true, true, false, false}},
        {2, {true, true, true, true, true, false}},
        // Outside a sequence the request takes effect at the end of the next frame.
        {4, {true, true, true, false, false, true, true, true, false}},
    };
    for (const S_TCase& c : cases) {
        C_TRenderer2DQtSoft::DeleteInstance();
        m_widget = C_TRenderer2DQtSoft::Create();
        QList<bool> full;
        for (int frame = 0; frame < c.full.size(); ++frame) {
            if (frame == c.resizeAfter) Resize();
            full << Frame();
        }
        EXPECT_EQ(full, c.full) << c.resizeAfter;
    }
}

TEST_F(C_TRendererWidgetTest, DirtyRectanglesAreClippedToTheViewport)
{
    m_widget->setGeometry(0, 0, 800, 600);
    m_widget->UpdateViewport();
    while (m_widget->IsFullRepaint()) m_widget->EndFrame();
    struct S_TCase
    {
        QRect added;
        QRegion expected;
    };
    const S_TCase cases[] = {
        {QRect(900, 100, 50, 50), QRegion()},
        {QRect(-50, 10, 100, 20), QRegion(0, 10, 50, 20)},
        {QRect(780, 590, 40, 40), QRegion(780, 590, 20, 10)},
        {QRect(10, 10, 5, 5), QRegion(10, 10, 5, 5)},
    };
    for (const S_TCase& c : cases) {
        m_widget->ClearDirtyRegion();
        m_widget->AddDirtyRect(c.added);
        EXPECT_EQ(m_widget->GetDirtyRegion(), c.expected) << c.added.x() << "," << c.added.y();
    }
    m_widget->ClearDirtyRegion();
    m_widget->AddDirtyRect(QRect(10, 10, 20, 20));
    EXPECT_TRUE(m_widget->IsDirty(QRect(12, 12, 5, 5)));
    EXPECT_FALSE(m_widget->IsDirty(QRect(100, 100, 5, 5)));
    // During a full repaint every rectangle is dirty, even with nothing in the region.
    m_widget->ClearDirtyRegion();
    Resize();
    m_widget->EndFrame();
    ASSERT_TRUE(m_widget->IsFullRepaint());
    EXPECT_TRUE(m_widget->IsDirty(QRect(100, 100, 5, 5)));
    EXPECT_TRUE(m_widget->GetDirtyRegion().isEmpty());
}

// The old names of the repaint state are the same state.
TEST_F(C_TRendererWidgetTest, RequestAndCountAreTheFrameState)
{
    m_widget->m_fullRepaintRequested = false;
    m_widget->m_fullRepaintFrames = 5;
    m_widget->RequestFullRender();
    m_widget->ResetPartialRenderCount();
    EXPECT_TRUE(m_widget->m_fullRepaintRequested);
    EXPECT_EQ(m_widget->m_fullRepaintFrames, 0);
    EXPECT_EQ(m_widget->IsWholeAreaRepaint(), m_widget->m_fullRepaint);
}

TEST_F(C_TRendererWidgetTest, TabGoesToTheInputAndKeepsTheFocus)
{
    QLineEdit next(m_widget);
    m_widget->show();
    QApplication::setActiveWindow(m_widget);
    m_widget->setFocus();
    QApplication::processEvents();
    const QWidget* focused = QApplication::focusWidget();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(Receiver()->event(&tab));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), focused);
    ASSERT_EQ(Posted(TScriptEvent::KeyPress).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::KeyPress).at(0).m_value, int(Qt::Key_Tab));

    // Other keys take the widget's key handlers, both ways.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_widget, &press);
    QCoreApplication::sendEvent(m_widget, &release);
    EXPECT_EQ(Posted(TScriptEvent::KeyPress).size(), 2);
    EXPECT_EQ(Posted(TScriptEvent::KeyUp).size(), 1);
}

TEST_F(C_TRendererWidgetTest, TouchAndGesturesReachTheInput)
{
    QTouchDevice touchScreen;
    touchScreen.setType(QTouchDevice::TouchScreen);
    QTouchDevice* device = &touchScreen;
    QTouchEvent::TouchPoint point(1);
    point.setState(Qt::TouchPointPressed);
    point.setPos(QPointF(10, 10));
    QTouchEvent touch(QEvent::TouchBegin, device, Qt::NoModifier, Qt::TouchPointPressed, {point});
    touch.ignore();
    EXPECT_TRUE(Receiver()->event(&touch));
    EXPECT_TRUE(touch.isAccepted());
    C_TEventManager& events = *m_main->GetEventManager();
    EXPECT_TRUE(C_TInput::GetInstance()->IsTouchSeen());
    // The touch copy and the single finger's mouse press.
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(events), 2u);

    QGestureEvent gesture({});
    gesture.ignore();
    EXPECT_TRUE(Receiver()->event(&gesture));
    EXPECT_TRUE(gesture.isAccepted());
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(events), 3u);

    // Without an input object a gesture gets the widget's default handling.
    C_TInput::Delete();
    QGestureEvent alone({});
    Receiver()->event(&alone);
    QTouchEvent lateTouch(QEvent::TouchBegin, device, Qt::NoModifier, Qt::TouchPointPressed, {point});
    Receiver()->event(&lateTouch);
    EXPECT_EQ(C_TEventManagerInputProbe::QueuedInput(events), 3u);
}

TEST_F(C_TRendererWidgetTest, InputMethodCommitPostsAKeyPress)
{
    for (const QString& commit : {QStringLiteral("\u00e9"), QString()}) {
        QInputMethodEvent event;
        event.setCommitString(commit);
        QCoreApplication::sendEvent(m_widget, &event);
        EXPECT_TRUE(event.isAccepted());
    }
    const QList<TEvent> presses = Posted(TScriptEvent::KeyPress);
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses.at(0).m_text, QStringLiteral("key_col \u00e9"));
    EXPECT_EQ(presses.at(0).m_value, 0);
}

TEST_F(C_TRendererWidgetTest, CloseAsksTheGuiAndTheWidgetStays)
{
    m_widget->show();
    EXPECT_FALSE(m_widget->close());
    EXPECT_TRUE(m_widget->isVisible());
    const auto messages = m_gui.Messages(TGuiMessage::CORE_QUIT_TABLE);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).value, 0);
    EXPECT_TRUE(messages.at(0).text.isEmpty());
}

TEST_F(C_TRendererWidgetTest, ClosedMessageBoxPostsTheScriptButton)
{
    struct S_TCase
    {
        int button;
        int code;
    };
    const S_TCase cases[] = {
        {QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}, {QMessageBox::Yes, 4}, {QMessageBox::No, 8}, {0x800, 0x800},
    };
    for (const S_TCase& c : cases) m_widget->dialogBoxCloseMessageSlot(7, c.button);
    const QList<TEvent> closed = Posted(TScriptEvent::DialogBoxEvent);
    ASSERT_EQ(closed.size(), int(std::size(cases)));
    for (int i = 0; i < closed.size(); ++i) {
        EXPECT_EQ(closed.at(i).m_value, 7);
        EXPECT_EQ(closed.at(i).m_value2, cases[i].code) << cases[i].button;
        EXPECT_TRUE(closed.at(i).m_text.isEmpty());
    }
    // The slot is reachable by name, as the message boxes connect to it.
    EXPECT_GE(m_widget->metaObject()->indexOfSlot("dialogBoxCloseMessageSlot(int,int)"), 0);
}

TEST_F(C_TRendererWidgetTest, EachPaintCountsAFrameUnlessStopping)
{
    m_widget->setGeometry(0, 0, 200, 100);
    m_widget->show();
    QApplication::processEvents();
    C_TDataHolder* frames = C_TDataHolder::GetInstance();
    ASSERT_NE(frames, nullptr);
    // In a span 100 ms old, each painted frame adds 10 frames a second.
    m_clock->Advance(100);
    m_widget->repaint();
    const double before = frames->GetFrameRate();
    m_widget->repaint();
    const double after = frames->GetFrameRate();
    EXPECT_DOUBLE_EQ(after - before, 10.0);

    m_main->Stop();
    m_widget->repaint();
    m_widget->repaint();
    EXPECT_DOUBLE_EQ(frames->GetFrameRate(), after);
}

TEST_F(C_TRendererWidgetTest, WithNoSceneToDrawTheWidgetPaintsItsIdleBackground)
{
    // The widget is opaque: whatever Qt asks it to paint, it paints, or a panel above that
    // moved or hid would leave its pixels on it.
    m_widget->setGeometry(0, 0, 120, 80);
    struct S_TCase
    {
        const char* what;
        QPixmap picture;
        QColor expected;
    };
    QPixmap red(40, 20);
    red.fill(Qt::red);
    for (const S_TCase& c : {S_TCase{"no picture: the palette's window colour", QPixmap(),
                                     m_widget->palette().color(QPalette::Window)},
                             S_TCase{"a picture, scaled to cover the widget", red, QColor(Qt::red)}}) {
        SCOPED_TRACE(c.what);
        m_widget->SetIdleBackground(c.picture);
        QImage shot(m_widget->size(), QImage::Format_RGB32);
        shot.fill(Qt::green);  // what lay there before
        m_widget->render(&shot);
        for (const QPoint& p : {QPoint(0, 0), QPoint(60, 40), QPoint(119, 79)})
            EXPECT_EQ(shot.pixelColor(p), c.expected) << p.x() << "," << p.y();
    }
}

}  // namespace renderer_widget_test
