// "Input" reads the modifier word of the table view's last key event: what each key press
// and release brings, and nothing that mouse, wheel or touch events bring.
#include "c_tolkrendererworld.h"

#include "testsupport.h"

#include <QApplication>
#include <QTouchDevice>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {
class C_TInputScriptTest : public C_TOLKRendererWorld
{
protected:
    // Builds a fresh handle on each call, so a value read here cannot depend on a handle the
    // script already holds.
    QString Word() { return Eval("OLK.Input():GetKeyModifier()"); }
};
}  // namespace

TEST_F(C_TInputScriptTest, TheWordIsTheLastKeyEventsModifiers)
{
    ASSERT_NE(Input(), nullptr);
    // Before the first key event the word is 0, not nil or an error.
    EXPECT_EQ(Word(), QStringLiteral("0"));
    ASSERT_EQ(Run("i = OLK.Input(); j = OLK.Input()"), QString());
    EXPECT_EQ(Eval("i:GetKeyModifier()"), QStringLiteral("0"));

    // Rows run in order and each expects only its own modifiers. The release of A after the
    // shifted press must bring 0, so a word that merely gathered bits would fail. Control and Alt
    // are 67108864 + 134217728 = 201326592.
    const struct
    {
        bool press;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* word;
    } keys[] = {
        {true, Qt::Key_A, Qt::ShiftModifier, "33554432"},
        {false, Qt::Key_A, Qt::NoModifier, "0"},
        {true, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, "201326592"},
        {true, Qt::Key_5, Qt::KeypadModifier, "536870912"},
    };
    for (const auto& key : keys) {
        if (key.press)
            QTest::keyPress(Widget(), key.key, key.modifiers);
        else
            QTest::keyRelease(Widget(), key.key, key.modifiers);
        // The handle was made before these events, so it must read the current word and not one
        // taken at its creation.
        EXPECT_EQ(Eval("i:GetKeyModifier()"), QLatin1String(key.word)) << key.word;
        // Every handle reads the one input object.
        EXPECT_EQ(Eval("j:GetKeyModifier()"), QLatin1String(key.word)) << key.word;
    }

    // Mouse, wheel and touch leave the word alone.
    QTest::keyPress(Widget(), Qt::Key_A, Qt::ShiftModifier);
    // Control is held here and Shift was held at the key press, so a word taken from the mouse
    // would read 67108864 instead of 33554432.
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QWheelEvent wheel(QPointF(20, 20), QPointF(Widget()->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier | Qt::AltModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget(), &wheel);
    // Static, so the touch device is registered with Qt once however often the test is repeated in
    // one process.
    static QTouchDevice* s_touch = QTest::createTouchDevice();
    // The temporary event sequence sends its points when it is destroyed at the end of the
    // statement, so press and release arrive as two events.
    QTest::touchEvent(static_cast<QWidget*>(Widget()), s_touch).press(0, QPoint(30, 30), static_cast<QWidget*>(Widget()));
    QTest::touchEvent(static_cast<QWidget*>(Widget()), s_touch).release(0, QPoint(30, 30), static_cast<QWidget*>(Widget()));
    EXPECT_EQ(Word(), QStringLiteral("33554432"));
}

TEST_F(C_TInputScriptTest, TheVirtualKeyboardMethodsDoNothing)
{
    // Empties the log, so the keyboard filter at the end sees only lines from the calls below.
    TestSupport::TakeLogLines();
    const int calls = m_gui.m_calls.size();
    ASSERT_EQ(Run("i = OLK.Input()"), QString());
    // select('#', ...) counts returned values: 0 means nothing came back, not even nil. The last
    // value is three bytes that are not valid UTF-8.
    for (const char* value : {"'x'", "nil", "5", "{}", "true", "print", "i", "('\\xff'):rep(3)"})
        EXPECT_EQ(Eval(QByteArray("select('#', i:ShowVirtualKeyboard(") + value + "))"), QStringLiteral("0")) << value;
    EXPECT_EQ(Eval("select('#', i:HideVirtualKeyboard())"), QStringLiteral("0"));
    // The argument count is checked although the method does nothing; the explicit nil above
    // counted as an argument.
    EXPECT_EQ(Error("i:ShowVirtualKeyboard()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Error("i:GetKeyModifier(1)"), QStringLiteral("Error number of arguments (given 1 -> expected 0)"));
    // Called with a dot, the method takes the renderer as its receiver, which must be refused by
    // type.
    EXPECT_EQ(Error("OLK.Input.GetKeyModifier(OLK.Renderer())"), QStringLiteral("Invalid object for this method"));
    EXPECT_EQ(m_gui.m_calls.size(), calls);
    EXPECT_EQ(TestSupport::TakeLogLines().filter(QStringLiteral("Keyboard"), Qt::CaseInsensitive), QStringList());
}
