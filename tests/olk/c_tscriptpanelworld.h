#pragma once
// The world of the panels scripts make themselves (Webview, GUIEdit): the controller with the
// real main window attached and shown offscreen, the table's renderer widget on it as the
// window's start places it (800 x 600), and the "DocFixture" package running, whose notes
// (OLK.Test.Note) land in Notes().
#include "c_trenderer2dqtsoft.h"
#include "c_tpackagescript.h"
#include "c_tscriptharness.h"  // PrintTo(QString)
#include "i_tpackagemanager.h"
#include "slb.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "tscriptbundles.h"
#include "tscriptnotes.h"
#include "tsystemutils.h"
#include "tvantrelworld.h"

#include <QCoreApplication>
#include <QEvent>

class C_TScriptPanelWorld : public VantrelWorld
{
protected:
    void SetUp() override
    {
        VantrelWorld::SetUp();
        if (HasFatalFailure()) return;
        m_renderer = C_TRenderer2DQtSoft::GetInstance();
        if (!m_renderer) m_renderer = C_TRenderer2DQtSoft::Create();
        ASSERT_NE(m_renderer, nullptr);
        m_renderer->CreatePainter();
        m_renderer->setParent(m_window.get());
        m_renderer->setGeometry(0, 0, 800, 600);
        m_renderer->show();
        m_window->resize(1024, 640);
        m_window->show();
        // Before the package's state is made: the state takes the natives registered by then.
        OLK::setFunction("Test::Note", &TestSupport::ScriptNote);
        ASSERT_TRUE(TestSupport::InstallTestScriptBundle());
        const QString bundle = QStringLiteral("Packages/DocFixture.dat");
        ASSERT_TRUE(TestSupport::InstallTestBundle(QStringLiteral("DocFixture.dat"), bundle));
        ASSERT_TRUE(RegisterResourceFile(GetAppDataLocation() + bundle));
        ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("DocFixture")));
        ASSERT_NE(PackageScript::State(), nullptr);
        TestSupport::ScriptNotes().clear();
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override
    {
        // The state goes first: its panels are released while the window still holds them.
        if (I_TPackageManager* packages = I_TPackageManager::Get()) packages->StopPackage();
        ProcessDeletes();
        VantrelWorld::TearDown();
    }

    static QString Run(const QByteArray& code) { return PackageScript::Run(code); }
    static QString Eval(const QByteArray& expression) { return PackageScript::Eval(expression); }
    static QStringList Notes()
    {
        const QStringList notes = TestSupport::ScriptNotes();
        TestSupport::ScriptNotes().clear();
        return notes;
    }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static void ProcessDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Two full collections: a userdata's finaliser runs in the first, its memory goes in the second.
    static QString Collect() { return Run("collectgarbage('collect'); collectgarbage('collect')"); }

    // The script wrappers of panels alive in the process.
    static int LiveWrappers()
    {
        const QString name = QStringLiteral("C_TGUIWidget");
        return GetInstanceCreatedCount(name) - GetInstanceDeletedCount(name);
    }
    // The native object a script global holds, as class T; null when it holds none.
    template <class T>
    static T* Held(const char* global)
    {
        lua_State* L = PackageScript::State();
        if (!L) return nullptr;
        lua_getglobal(L, global);
        OLK::ClassInfo* info = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<T>());
        void* object = nullptr;
        const bool found = info && info->getPtr(L, -1, object);
        lua_pop(L, 1);
        return found ? static_cast<T*>(object) : nullptr;
    }

    C_TRenderer2DQtSoft* m_renderer = nullptr;  // the window's child, deleted with it
};
