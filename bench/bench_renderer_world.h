#pragma once
// What the renderer benchmarks share: the controller with its managers, the scene items, the
// real widget shown at 800 x 600 before the view starts (offscreen), and pictures made from
// in-memory images through the resource manager. One per process.
#include "benchsupport.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererview2dm.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_ttexture.h"
#include "i_tpackagemanager.h"
#include "../tests/support/tscriptbundles.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <lua.hpp>

namespace BenchRenderer {
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kScene = 15;

struct S_TWorld
{
    S_TWorld()
    {
        app = BenchSupport::StartApplication<QApplication>(home.path());
        // "Main" runs from the test script bundle: the widget paints only while a package is
        // loaded.
        if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR"))
            qputenv("QELLAN_BINARY_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/..")).toUtf8());
        if (!TestSupport::InstallTestScriptBundle())
            qFatal("no test script bundle in %s", qPrintable(TestSupport::TestBundleDir()));
        main = C_TMain::Create();
        main->Init();
        main->AttachGUI(nullptr, nullptr, false, false, true);
        main->LoadPackage(QStringLiteral("Main"));
        manager = dynamic_cast<C_TItemManager*>(main->GetItemManager());
        for (quint32 id : {10u, 99u})
            if (manager && !manager->ItemExists(id)) manager->AddItem(new C_TItem(manager, id));
        for (quint32 id = C_TItem::ItemSceneFirst; id <= C_TItem::ItemSceneLast; ++id)
            if (manager && !manager->ItemExists(id)) manager->AddItem(new C_TItem(manager, id));
        resources = manager ? manager->GetResourceManager() : nullptr;
        if (resources) resources->InitSystemResources();
        widget = C_TRenderer2DQtSoft::GetInstance();
        if (!widget) widget = C_TRenderer2DQtSoft::Create();
        // The painter comes first: making it hides the widget.
        widget->CreatePainter();
        widget->setGeometry(0, 0, kWidth, kHeight);
        widget->show();
        Pump();
        C_TRendererView2DM::GetInstance()->Init();
        // The widget's first frames are full repaints whatever is dirty: past them.
        for (int i = 0; i < 4; ++i) FullFrame();
    }

    static void Pump()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    static C_TRendererView2DM* View() { return C_TRendererView2DM::GetInstance(); }
    static C_TScene* Scene() { return View()->GetScene(kScene); }
    static C_TSceneDrawList* DrawList() { return Scene() ? Scene()->GetDrawList() : nullptr; }

    // The controller's step: the view's update, then the repaint of the dirty region (all of
    // the widget during a full repaint), painted at once.
    void Frame(int ms = 30)
    {
        View()->Update(ms);
        if (widget->IsFullRepaint())
            widget->repaint();
        else
            widget->repaint(widget->GetDirtyRegion());
    }
    void FullFrame(int ms = 30)
    {
        View()->Update(ms);
        widget->repaint();
    }

    // The texture of a named local picture made from an image.
    C_TTexture* Texture(const QImage& image, const QString& name)
    {
        const quint32 id = resources ? resources->CreateLocalResourceFromImage(image, name) : 0;
        auto* picture = dynamic_cast<C_TResourceImage*>(resources ? resources->GetResource(id) : nullptr);
        return picture ? picture->GetPixmap() : nullptr;
    }

    QTemporaryDir home;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
    C_TItemManager* manager = nullptr;
    C_TResourceManager* resources = nullptr;
    C_TRenderer2DQtSoft* widget = nullptr;
};

inline S_TWorld& World()
{
    static S_TWorld* world = new S_TWorld();
    return *world;
}

// The Lua state of the package the world runs; null when none runs.
inline lua_State* PackageState()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge ? bridge->GetLuaState() : nullptr;
}
}  // namespace BenchRenderer
