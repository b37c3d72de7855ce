// Hand SetState, the pointer applied once per call, against itself in the same rounds:
// - at display scale 150 (a stand-in helper library answers 150 for the window: the picture is
//   rescaled at every apply) / at scale 100 (the stored pointer set as it is): counter
//   "x_scale100";
// - with an overlay stamped (at scale 100) / without: counter "x_plain".
// 1,000 applies per round, from a script loop.
#include "benchsupport.h"
#include "c_thelperlibrary.h"
#include "c_tmain.h"
#include "c_tresourcemanager.h"
#include "i_tresource.h"
#include "i_tadmingui.h"
#include "slb_manager.h"
#include "thelperlibrarystandin.h"
#include "tscriptclasses.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <memory>

namespace {
// Both halves of a round run this many applies, so their times compare directly: 6 ms against 2 ms
// is a ratio of 3.
constexpr int kApplies = 1000;

// A window that has nothing but the parent widget the hand asks its scale of.
class C_TParentOnlyGUI : public I_TAdminGUI
{
public:
    void ShutGUI() override {}
    void CancelExitRequest() override {}
    void RestartApp() override {}
    QMainWindow* GetMainWindow() override { return nullptr; }
    void MessageFromCoreForceAsynch(qint32, qint64, const QString&) override {}
    void SaveScreenshot(qint32, const QPixmap&) override {}
    void MessageFromCore(qint32, qint64, const QString&) override {}
    QSize GetWindowSize() override { return {}; }
    void AskShowFocusUI(bool) override {}
    void AskHideUI() override {}
    void SelectFirstSavedMeeting() override {}
    void StartHomePageCheckSaveToLoad() override {}
    bool IsContactPanelVisible() override { return false; }
    bool IsVideoVisible() override { return false; }
    void RefreshCenterPanel() override {}
    void ReloadTheme() override {}
    C_TCaptureWindows* GetCaptureWindow() override { return nullptr; }
    // The widget stays a member of this object: the pointer is valid only while the GUI lives, and
    // the caller must not delete it.
    QWidget* GetParentWidget() override { return &m_parent; }
    C_TLoginPanel* GetLoginPanel() override { return nullptr; }
    C_TContactPanel* GetContactPanel() override { return nullptr; }
    C_TSettingsPanel* GetSettingsPanel() override { return nullptr; }
    C_TCreateAccountPanel* GetCreateAccountPanel() override { return nullptr; }
    C_TJoinPanel* GetJoinPanel() override { return nullptr; }
    C_TEditPanel* GetEditPanel() override { return nullptr; }
    C_TSavePanel* GetSavePanel() override { return nullptr; }
    C_TWebcamPanel* GetWebcamPanel() override { return nullptr; }
    C_TRightPanel* GetRightPanel() override { return nullptr; }
    C_THeaderPanel* GetHeaderPanel() override { return nullptr; }
    C_TRatingPanel* GetRatingPanel() override { return nullptr; }
    QWidget* GetSpareWidget1() override { return nullptr; }
    QWidget* GetSpareWidget2() override { return nullptr; }
    // Held by value, so constructing this class constructs a QWidget, which Qt allows only once a
    // QApplication exists.
    QWidget m_parent;
};

// One world for both benchmarks. The constructor leaves the Lua globals b, h and Apply behind, and
// the later calls work on that same hand, so whatever a benchmark changes on it carries over to
// the next.
struct S_THandSetup
{
    S_THandSetup()
    {
        BenchSupport::StartApplication<QApplication>(home.path());
        gui = std::make_unique<C_TParentOnlyGUI>();
        main = C_TMain::Create();
        main->Init();
        I_TResourceManager* resources = main->GetResourceManager();
        const QString png = home.path() + QStringLiteral("/pointer.png");
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        image.save(png);
        // Id 0 stands for failure, whether the manager is missing or the creation failed. Stopping
        // here keeps a 0 out of the script text below.
        const quint32 id = resources ? resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal, png,
                                                                 QStringLiteral("pointer"), true, false, 1, 0)
                                     : 0;
        if (!id) qFatal("no picture resource");
        // A failed build is only remembered, not fatal: the overlay benchmark does not need the
        // library and can still run.
        helperBuilt = TestSupport::BuildHelperLibraryStandIn(home.path() + QStringLiteral("/helper"),
                                                             "int GetDPIScaleFactor(void* w) { return 150; }\n");
        L = luaL_newstate();
        luaL_openlibs(L);
        OLK::Manager::getInstance()->registerInLua(L);
        RegisterScriptClasses();
        // The id is pasted in as digits, so id 7 gives "b = OLK.Bitmap(7)". The names are global
        // because a local would end with this chunk. The 1 and 0 given to AddStateInMode are the
        // values SetMode and SetState get later.
        const QByteArray code = "b = OLK.Bitmap(" + QByteArray::number(id) + ")\n"
                                "h = OLK.Hand()\n"
                                "h:AddStateInMode(1, 0, b, 5, 5)\n"
                                "h:AddOverlayIcon(1, b, 0, 0)\n"
                                "h:SetMode(1)\n"
                                "function Apply(n) for i = 1, n do h:SetState(0) end end\n";
        if (luaL_dostring(L, code.constData()) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    // Compiles its text at every call, so it suits single changes; the repeated applies go through
    // the ready-made Apply instead.
    void Run(const char* code) const
    {
        if (luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    // Enters Lua once for the whole loop, so the crossing from C++ is spread over all applies. The
    // call pops the function and its argument and asks for no results, which leaves the stack as
    // it was.
    void Applies() const
    {
        lua_getglobal(L, "Apply");
        lua_pushinteger(L, kApplies);
        lua_call(L, 1, 0);
    }
    // The hand's window at scale 150 (the stand-in library) or none (scale 100).
    void Scaled(bool on)
    {
        // Switching off mirrors switching on: the library is named before the GUI is attached, and
        // the GUI is detached before the library is freed.
        if (on) {
            C_THelperLibrary::SetLibraryName(home.path() + QStringLiteral("/helper/NoluW10"));
            main->AttachGUI(gui.get());
        } else {
            main->DetachGUI(gui.get());
            C_THelperLibrary::FreeHelperLibrary();
            C_THelperLibrary::SetLibraryName(QString());
        }
    }

    QTemporaryDir home;
    C_TMain* main = nullptr;
    lua_State* L = nullptr;
    bool helperBuilt = false;
    std::unique_ptr<C_TParentOnlyGUI> gui;  // made once the application exists
};

S_THandSetup& Setup()
{
    // Built at the first call, ahead of the timed loop, and never deleted, so no Qt or Lua object
    // is torn down during static destruction.
    static S_THandSetup* s_setup = new S_THandSetup();
    return *s_setup;
}

// The scaled half switches the scale on and off itself, so the other half runs at scale 100 and
// the shared setup is left that way. Qt stacks override cursors, hence the closing loop that pops
// until none is left.
void BM_SetStateAtScale150(benchmark::State& state)
{
    S_THandSetup& setup = Setup();
    // Returning before the loop matters, as SkipWithError does not leave the function by itself.
    if (!setup.helperBuilt) {
        state.SkipWithError("no C compiler for the helper library stand-in");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                setup.Scaled(true);
                setup.Applies();
                setup.Scaled(false);
            },
            [&] { setup.Applies(); });
    }
    times.SetRatio(state, "x_scale100");
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}
// With manual time the report uses the time set for each iteration; the loop's own time would
// include the reference half.
BENCHMARK(BM_SetStateAtScale150)->UseManualTime();

void BM_SetStateWithAnOverlay(benchmark::State& state)
{
    S_THandSetup& setup = Setup();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // Each half sets its own overlay, so neither depends on what ran before, and the
                // cost of running the one-line script falls on both sides. The 1 is the number
                // given to AddOverlayIcon in the setup.
                setup.Run("h:SetOverlay(1)");
                setup.Applies();
            },
            [&] {
                setup.Run("h:SetOverlay(0)");
                setup.Applies();
            });
    }
    times.SetRatio(state, "x_plain");
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}
BENCHMARK(BM_SetStateWithAnOverlay)->UseManualTime();
}  // namespace

// The stock main creates no application; Setup does so when a benchmark first runs, so merely
// listing the benchmarks starts no Qt.
BENCHMARK_MAIN();
