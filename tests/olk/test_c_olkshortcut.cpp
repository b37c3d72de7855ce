// "Shortcut": the event manager's shortcut list never holds an object that is gone (each
// joins it once, leaves it when the script's collector deletes it, and one that native code
// deleted is not deleted again by the collector); on the renderer widget a key sequence calls
// the script class's "Callback" while the widget has the focus.
#include "c_olkshortcut.h"
#include "c_teventmanagerprobe.h"
#include "c_tluabridgetest.h"
#include "c_tolkrendererworld.h"
#include "tscripteventtypes.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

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

// ---- the real class on the renderer widget, embedded in a window beside a line edit as the
// main window embeds it; keys clicked on the focus widget.
namespace OlkShortcutTest {

class C_TShortcutWindowTest : public C_TOLKRendererWorld
{
protected:
    void SetUp() override
    {
        C_TOLKRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        m_events = m_main->GetEventManager();
        ASSERT_NE(m_events, nullptr);
        m_handler = std::make_unique<C_TScopedDispatchHandler>(m_events, [this](const TEvent& event) {
            m_delivered << event;
            return false;
        });
        m_window = new QWidget;
        auto* layout = new QHBoxLayout(m_window);
        m_edit = new QLineEdit;
        layout->addWidget(m_edit);
        layout->addWidget(Widget());
        m_window->resize(1000, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
        m_actions = Widget()->actions().size();
        m_shortcuts = Alive(QStringLiteral("C_OLKShortcut"));
        ASSERT_EQ(Run("local S = OLK.Shortcut.Save; function S:Callback() note('save') return true end; s = S('Ctrl+S')"), QString());
    }
    void TearDown() override
    {
        m_handler.reset();
        // The widget outlives the window, as the controller's own.
        if (Widget()) Widget()->setParent(nullptr);
        delete m_window;
        m_window = nullptr;
        C_TOLKRendererWorld::TearDown();
    }

    void FocusTable()
    {
        Widget()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), Widget());
    }
    void FocusEdit()
    {
        m_edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), m_edit);
    }
    static void Click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static QStringList Notes() { return PackageScript::TakeNotes(); }
    QList<I_TShortcut*> Listed() const { return C_TEventManagerProbe::Shortcuts(*m_events); }
    // The script events delivered so far, after one update step of the manager.
    QList<TEvent> Delivered()
    {
        m_events->Update();
        return std::exchange(m_delivered, {});
    }

    C_TEventManager* m_events = nullptr;
    std::unique_ptr<C_TScopedDispatchHandler> m_handler;
    QList<TEvent> m_delivered;
    QWidget* m_window = nullptr;
    QLineEdit* m_edit = nullptr;
    int m_actions = 0;
    int m_shortcuts = 0;
};

TEST_F(C_TShortcutWindowTest, FiresOnlyWhileTheTableHasTheFocus)
{
    EXPECT_EQ(Widget()->actions().size(), m_actions + 1);
    ASSERT_EQ(Listed().size(), 1);
    FocusEdit();
    Click(Qt::Key_S);
    EXPECT_EQ(Notes(), QStringList());

    FocusTable();
    Delivered();
    for (int i = 0; i < 3; ++i) Click(Qt::Key_S);
    EXPECT_EQ(Notes(), QStringList({QStringLiteral("save"), QStringLiteral("save"), QStringLiteral("save")}));
    // Qt's shortcut handling takes the press that fires; the Control key's own press passes.
    bool control = false;
    for (const TEvent& event : Delivered()) {
        if (event.m_type != TScriptEvent::KeyPress) continue;
        EXPECT_NE(event.m_value, int(Qt::Key_S));
        control = control || event.m_value == int(Qt::Key_Control);
    }
    EXPECT_TRUE(control);

    // The release does reach the input object.
    QTest::keyPress(Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Notes(), QStringList(QStringLiteral("save")));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(Widget(), &release);
    EXPECT_EQ(Eval("OLK.Input():GetKeyModifier()"), QStringLiteral("67108864"));
}

TEST_F(C_TShortcutWindowTest, TheConstructorTakesExactlyTheKeys)
{
    EXPECT_EQ(Error("OLK.Shortcut()"), QStringLiteral("Error number of arguments (given 0 -> expected 1)"));
    EXPECT_EQ(Error("OLK.Shortcut('a', 'b')"), QStringLiteral("Error number of arguments (given 2 -> expected 1)"));
    EXPECT_EQ(Widget()->actions().size(), m_actions + 1);
    EXPECT_EQ(Listed().size(), 1);
}

// "Callback" is looked up on the script class at each activation; the one found first stays.
TEST_F(C_TShortcutWindowTest, TheCallbackIsTheClasssAndTheFirstFoundStays)
{
    FocusTable();
    TestSupport::TakeLogLines();
    ASSERT_EQ(Run("t = OLK.Shortcut.Late('Ctrl+T')"), QString());
    Click(Qt::Key_T);
    EXPECT_EQ(Notes(), QStringList());
    EXPECT_EQ(TestSupport::TakeLogLines().filter(QStringLiteral("Callback")), QStringList());
    ASSERT_EQ(Run("function OLK.Shortcut.Late:Callback() note('t1') end"), QString());
    Click(Qt::Key_T);
    EXPECT_EQ(Notes(), QStringList(QStringLiteral("t1")));
    ASSERT_EQ(Run("function OLK.Shortcut.Late:Callback() note('t2') end"), QString());
    Click(Qt::Key_T);
    EXPECT_EQ(Notes(), QStringList(QStringLiteral("t1")));
    // A field of one plain value is no method of its class.
    ASSERT_EQ(Run("u = OLK.Shortcut('Ctrl+U'); function u:Callback() note('u') end"), QString());
    Click(Qt::Key_U);
    EXPECT_EQ(Notes(), QStringList());
}

TEST_F(C_TShortcutWindowTest, ChordsFireWholeAndTextsThatDoNotParseNever)
{
    FocusTable();
    ASSERT_EQ(Run("function OLK.Shortcut.Two:Callback() note('two') end; two = OLK.Shortcut.Two('Ctrl+K, Ctrl+L')"), QString());
    Click(Qt::Key_K);
    Click(Qt::Key_J);
    EXPECT_EQ(Notes(), QStringList());
    Click(Qt::Key_K);
    Click(Qt::Key_L);
    EXPECT_EQ(Notes(), QStringList(QStringLiteral("two")));

    ASSERT_EQ(Run("function OLK.Shortcut.Bad:Callback() note('bad') end\n"
                  "bad = {}\n"
                  "for _, keys in ipairs({'', 'nonsense', 'Ctrl+', 'Ctrl+S, Ctrl+T, Ctrl+U, Ctrl+V, Ctrl+W', ('Ctrl+'):rep(2000),"
                  " '\\xff\\xfe+\\xc3', 'Ctrl+\\xe9\\x80'}) do bad[#bad + 1] = OLK.Shortcut.Bad(keys) end"),
              QString());
    for (Qt::Key key : {Qt::Key_S, Qt::Key_T, Qt::Key_U, Qt::Key_V, Qt::Key_W, Qt::Key_N, Qt::Key_Plus}) {
        Click(key, Qt::NoModifier);
        Click(key);
    }
    // QTest has no text for Key_unknown: by hand.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)})
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent unknown(type, Qt::Key_unknown, modifiers);
            QApplication::sendEvent(Widget(), &unknown);
        }
    EXPECT_EQ(Notes().filter(QStringLiteral("bad")), QStringList());
    for (const char* keys : {"", "nonsense", "Ctrl+", "\xff\xfe+\xc3"})
        EXPECT_TRUE(C_OLKShortcut::ParseKeys(QString::fromUtf8(keys)).isEmpty()) << keys;
}

TEST_F(C_TShortcutWindowTest, ACollectedShortcutLeavesItsActionSwitchedOff)
{
    FocusTable();
    auto* shortcut = dynamic_cast<C_OLKShortcut*>(Listed().value(0));
    ASSERT_NE(shortcut, nullptr);
    QAction* action = shortcut->GetAction();
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(Run("s = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts);
    Click(Qt::Key_S);
    EXPECT_EQ(Notes(), QStringList());
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(Widget()->actions().contains(action));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(action->shortcut().isEmpty());
}

// Two owners, the script value and the manager's list: whichever ends it first, once.
TEST_F(C_TShortcutWindowTest, EachShortcutIsDestroyedExactlyOnce)
{
    FocusTable();
    // Reset first, then the collection.
    ASSERT_EQ(Run("s = nil; g = OLK.Shortcut.Save('Ctrl+G'); collectgarbage()"), QString());
    ASSERT_EQ(Listed().size(), 1);
    m_events->Reset();
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts);
    Click(Qt::Key_G);
    EXPECT_EQ(Notes(), QStringList());
    EXPECT_TRUE(Error("return g.x").contains(QStringLiteral("Invalid instance at #1")));
    ASSERT_EQ(Run("g = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts);

    // A copy switches the shared action off: the original no longer fires, and only it is
    // listed. The copy lives across the reset and the collection.
    ASSERT_EQ(Run("g = OLK.Shortcut.Save('Ctrl+H'); c = OLK.copy(g)"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts + 2);
    ASSERT_EQ(Listed().size(), 1);
    Click(Qt::Key_H);
    EXPECT_EQ(Notes(), QStringList());
    ASSERT_EQ(Run("g = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_TRUE(Listed().isEmpty());
    m_events->Reset();
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts + 1);
    ASSERT_EQ(Run("c = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts);

    // The package's state closed with shortcuts alive, then the manager's reset.
    ASSERT_EQ(Run("k1 = OLK.Shortcut('Ctrl+1'); k2 = OLK.Shortcut.Save('Ctrl+2'); k3 = OLK.copy(k2)"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts + 3);
    I_TPackageManager::Get()->StopPackage();
    m_events->Reset();
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts);
    EXPECT_TRUE(Listed().isEmpty());
}

// A Callback that drops the last value of its own shortcut and collects it: the object goes
// inside its own activation, which touches nothing of it afterwards.
TEST_F(C_TShortcutWindowTest, ACallbackMayEndItsOwnShortcut)
{
    FocusTable();
    ASSERT_EQ(Run("function OLK.Shortcut.Once:Callback() note('once') once = nil collectgarbage() collectgarbage() end;"
                  " once = OLK.Shortcut.Once('Ctrl+O')"),
              QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts + 2);
    Click(Qt::Key_O);
    EXPECT_EQ(Notes(), QStringList(QStringLiteral("once")));
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), m_shortcuts + 1);
    Click(Qt::Key_O);
    EXPECT_EQ(Notes(), QStringList());
}

}  // namespace OlkShortcutTest
