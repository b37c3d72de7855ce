// The script classes "Camera" and "Scene" as scripts see the view's own scenes and cameras:
// no constructors, the bound members and their property forms, the searches that answer
// script objects, a scene that takes no other scene's camera, references kept past the
// view's shutdown, and arguments from scripts that must not break a camera.
#include "../renderer/c_tscenetestworld.h"
#include "c_olksynchobjecthybrid.h"
#include "c_titemmanager.h"
#include "c_tscriptharness.h"
#include "slb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// Named: the batched test build puts this file beside the kit's other tests.
namespace SceneScriptTest {
// Natives for the scripts: the view's scenes by index, the item id behind a script object,
// and the check that every camera is finite and every transform invertible.
C_TScene* SceneAt(int index)
{
    // Without a running view the answer is null, so callers have to check the result before using
    // it.
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    return view ? view->GetScene(index) : nullptr;
}
C_OLKSynchObjectHybrid* Synch(int id)
{
    C_TMain* main = C_TMain::Get();
    // The item comes from a chain of lookups and casts, and a miss at one step gives null at the
    // end. An unknown id therefore ends as a null object and not as a crash in the native.
    auto* items = main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;
    auto* item = items ? dynamic_cast<C_TItem*>(items->GetItem(quint32(id))) : nullptr;
    return item ? dynamic_cast<C_OLKSynchObjectHybrid*>(item->GetSynchObject(true)) : nullptr;
}
int ItemOf(C_OLKSynchObjectHybrid* object)
{
    // Returns 0 when there is no object or the object has no item. The id lets a test compare
    // search results as plain numbers.
    return object && object->GetItem() ? int(object->GetItem()->GetID()) : 0;
}
// Called by the fuzz script and once more from C++, so it has to report a broken view by its
// result and not by a gtest failure.
bool Sane()
{
    for (int i = 0; i < C_TRendererView2DM::kSceneCount; ++i) {
        C_TScene* scene = SceneAt(i);
        // A missing scene is passed over, but a scene without a camera counts as broken.
        if (!scene) continue;
        // The update comes before the checks so that values which only take effect during a step,
        // such as a camera's destination, are caught as well as those written directly.
        scene->Update(30);
        const C_TCamera* camera = scene->GetCamera();
        if (!camera) return false;
        const QPointF p = camera->GetPosition();
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(camera->GetScale()) ||
            !std::isfinite(camera->GetAngle()))
            return false;
        // Finite numbers are not enough: a scale of 0 is finite, yet its transform cannot be
        // inverted and no screen point could be mapped back to the scene.
        if (!scene->GetCombinedTransform().isInvertible() || !scene->GetInverseTransform().isInvertible()) return false;
    }
    return true;
}

QByteArray SceneScriptFile(const char* name)
{
    // The scripts are found through an environment variable, so the test does not depend on the
    // working directory. A file that cannot be opened records a failure but does not stop the test
    // here.
    QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

}  // namespace SceneScriptTest

namespace {
using namespace SceneScriptTest;

class SceneScript : public C_TSceneTestWorld
{
protected:
    void SetUp() override
    {
        C_TSceneTestWorld::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so without this check
        // the code below would go on with a half-built world.
        if (HasFatalFailure()) return;
        m_harness = std::make_unique<C_TScriptHarness>([](lua_State*) {
            // The script objects belong to their items: Lua never deletes one.
            OLK::Class<C_OLKSynchObjectHybrid, OLK::Instance::NoCopyNoDestroy>("SynchObject");
            // The "::" in a registered name becomes a nested table in Lua: "Scenes::Get" is called
            // as OLK.Scenes.Get.
            OLK::setFunction("Scenes::Get", &SceneAt);
            OLK::setFunction("Scenes::ItemOf", &ItemOf);
            OLK::setFunction("Scenes::Synch", &Synch);
            OLK::setFunction("Scenes::Sane", &Sane);
        });
        // These globals are the common start of the tests: s and cam belong to scene 15, s2 and s3
        // are scenes 2 and 3. They are fetched once, so they go stale if a test shuts the view
        // down.
        ASSERT_EQ(Run("s = OLK.Scenes.Get(15); cam = s:GetCamera(); s2 = OLK.Scenes.Get(2); s3 = OLK.Scenes.Get(3)"), QString());
    }
    void TearDown() override
    {
        // The Lua state goes first, while the scenes, cameras and items its values refer to still
        // exist.
        m_harness.reset();
        C_TSceneTestWorld::TearDown();
    }
    // Returns the error text, which is empty on success; hence the many comparisons with
    // QString().
    QString Run(const QByteArray& code) { return m_harness->RunError(code); }
    QString Eval(const QByteArray& expression) { return m_harness->Eval(expression); }
    // An item of the view's scene 15 (or under a parent item) whose scene object the item
    // layer builds, shown 100 x 100 at (x, y) with z.
    C_TSceneObject* ViewBox(quint32 id, double x, double y, int z, quint32 parent = C_TItem::ItemSceneLast)
    {
        // Parent and position are set before the scene object is created.
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        item->SetClass(QStringLiteral("Layer"));
        item->SetParentID(parent);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {float(x), float(y), float(z), 0});
        // The harness runs no package, whose scripts would make the item's object: one bound
        // to the item by its id, which the item owns.
        if (!item->GetSynchObject(false)) new C_OLKSynchObjectHybrid(id, true);
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        C_TSceneObject* object = item->GetSceneObject();
        EXPECT_NE(object, nullptr);
        // EXPECT_NE does not stop the function, so the pointer is checked again before use.
        if (object) object->SetSize(100, 100);
        return object;
    }

    // Held by pointer so that it can be made after the world is up and destroyed before the world
    // goes down.
    std::unique_ptr<C_TScriptHarness> m_harness;
};
}  // namespace

TEST_F(SceneScript, ScriptsMakeNeitherCamerasNorScenes)
{
    EXPECT_EQ(Run("OLK.Camera()"), QStringLiteral("ClassInfo 'Camera' is abstract ( or doesn't have a constructor ) "));
    EXPECT_EQ(Run("OLK.Scene()"), QStringLiteral("ClassInfo 'Scene' is abstract ( or doesn't have a constructor ) "));
    // The setter behind Position wants two numbers, while an assignment always passes one value,
    // so the property form can be read but not assigned.
    EXPECT_EQ(Run("cam.Position = OLK.PointF()"), QStringLiteral("Error number of arguments (given 1 -> expected 2)"));
}

TEST_F(SceneScript, AFreshViewReadsBackItsDefaults)
{
    // The ID is not the index: scene 2 has 52 and scene 15 has 65. An empty rectangle has its
    // right edge at 0 + 0 - 1 = -1. The scene origin lies at the middle of the 800 x 600 view, and
    // pixels are rounded: 10.4 gives 410.4 and so 410, while 10.6 gives 310.6 and so 311.
    const struct
    {
        const char* expression;
        const char* value;
    } rows[] = {
        {"cam:GetPosition():GetX()", "0"}, {"cam.Position:GetY()", "0"}, {"cam:GetScale()", "1"},
        {"cam.Angle", "0"}, {"cam:GetMargin():GetWidth()", "0"}, {"s2.ID", "52"},
        {"s:GetID()", "65"}, {"s:GetActive()", "true"}, {"s3:GetActive()", "false"},
        {"s3.Visible", "false"}, {"s3:GetClippingArea():GetRight()", "-1"}, {"s3:GetScrollingArea():GetBottom()", "-1"},
        {"s3:GetContraintAreaRect():GetLeft()", "0"}, {"s3:GetContraintAreaRect():GetWidth()", "0"},
        {"s3:GetContraintAreaActivatedFlag()", "false"}, {"s:GetWidth()", "800"}, {"s.Height", "600"},
        {"s:ScreenToScene(400, 300):GetX()", "0"}, {"s:SceneToScreen(10.4, 10.6):GetX()", "410"},
        {"s:SceneToScreen(10.4, 10.6):GetY()", "311"},
    };
    for (const auto& row : rows) EXPECT_EQ(Eval(row.expression), QString::fromUtf8(row.value)) << row.expression;
}

TEST_F(SceneScript, AreasAndMarginsReadBackAsSet)
{
    ASSERT_EQ(Run("s:SetContraintAreaRect(-100, -50, 200, 100); r = s:GetContraintAreaRect()"
                  "; cam:SetMargin(10, 20, 30, 40); m = cam:GetMargin()"),
              QString());
    // The area is given as left, top, width and height, and its far edges are inclusive: -100 +
    // 200 - 1 = 99. The margin is given as left, right, top and bottom, so its second number comes
    // back as GetRight(), and its width is the plain difference 20 - 10 = 10.
    const struct
    {
        const char* expression;
        const char* value;
    } rows[] = {
        {"r:GetLeft()", "-100"}, {"r:GetTop()", "-50"},  {"r:GetRight()", "99"},     {"r:GetBottom()", "49"},
        {"r:GetWidth()", "200"}, {"r:GetHeight()", "100"}, {"m:GetX()", "10"},       {"m:GetY()", "30"},
        {"m:GetWidth()", "10"},  {"m:GetHeight()", "10"},  {"m:GetRight()", "20"},   {"m:GetBottom()", "40"},
    };
    for (const auto& row : rows) EXPECT_EQ(Eval(row.expression), QString::fromUtf8(row.value)) << row.expression;
}

TEST_F(SceneScript, SmoothMovesStartWithoutMovingAndADestinationZoomAloneMovesNothing)
{
    // true means that the move was accepted, not that it has happened; the position still reads 0
    // until the view takes a step.
    EXPECT_EQ(Eval("cam:SetDestPosition(300, 0, 0, 0, 0, 0)"), QStringLiteral("true"));
    EXPECT_EQ(Eval("cam:GetPosition():GetX()"), QStringLiteral("0"));
    Step();
    EXPECT_NE(Eval("cam:GetPosition():GetX()"), QStringLiteral("0")) << "the view's step moves it";

    // This is scene 15 again, the one the script calls s. Its motion is stopped so that the move
    // begun above cannot affect the scale check.
    C_TScene* other = Scene(15);
    other->GetCamera()->StopMotion();
    ASSERT_EQ(Run("cam:SetDestScale(0.5)"), QString());
    Steps(5);
    EXPECT_EQ(Eval("cam:GetScale()"), QStringLiteral("1"));
}

// The boxes are centred on their positions. Screen point (420, 300) is scene point (20, 0), which
// lies in both boxes, while (360, 300) is (-40, 0), which only the lower one covers, as it spans
// -50 to 50 and the upper one -30 to 70.
TEST_F(SceneScript, FindObjectAnswersTheUpperScriptObjectOutsideTheExcludedTree)
{
    C_TSceneObject* lower = ViewBox(3355443 + 1, 0, 0, 1);
    C_TSceneObject* upper = ViewBox(3355443 + 2, 20, 0, 2);
    ViewBox(3355443 + 3, 200, 0, 1, upper->GetItemID());  // beside the point, in the upper one's tree
    // Only the lower box gets the focus flag, so the row with true as third argument must pass
    // over the upper one.
    ASSERT_TRUE(lower->GetItem()->SetFlag(C_TItem::FLAG_FOCUS, true));
    Step();
    ASSERT_EQ(Run("upperObject, childObject = OLK.Scenes.Synch(3355445), OLK.Scenes.Synch(3355446)"), QString());
    // Excluding the child also rules out the upper box above it, so the search falls to the lower
    // one. With 1 as the last argument the answer is the lower box, whose z is 1; with -1 it is
    // the upper one.
    const struct
    {
        const char* call;
        const char* item;
    } rows[] = {
        {"s:FindObject(420, 300, false, false, nil, -1)", "3355445"},
        {"s:FindObject(420, 300, false, false, upperObject, -1)", "3355444"},
        {"s:FindObject(420, 300, false, false, childObject, -1)", "3355444"},
        {"s:FindObject(420, 300, true, false, nil, -1)", "3355444"},
        {"s:FindObject(420, 300, false, false, nil, 1)", "3355444"},
        {"s:FindObject(360, 300, false, false, nil, -1)", "3355444"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Eval(QByteArray("OLK.Scenes.ItemOf(") + row.call + ")"), QString::fromUtf8(row.item)) << row.call;
    // Pixel (10, 10) is scene point (-390, -290), far from all boxes, and the search answers nil
    // instead of raising.
    EXPECT_EQ(Eval("s:FindObject(10, 10, false, false, nil, -1)"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("s:FindObject(420, 300, false, true, nil, -1)"), QStringLiteral("nil")) << "no container";
}

TEST_F(SceneScript, ClosestAndFurthestAnswerNilOrTheKitsUnknownClass)
{
    ViewBox(3355443 + 1, 20000, 0, 1);
    Step();
    EXPECT_EQ(Eval("s:FindClosestObject(0, 0, 9)"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("s:FindClosestObject(0, 0, 10)"), QStringLiteral("nil")) << "20000 away";
    // Here an object is found, but its class is not registered for scripts, so handing it over
    // raises. The test expects that text, and a registration of C_TSceneObject would change the
    // outcome.
    EXPECT_EQ(Run("return s:FindFurthestObject(0, 0, 10)"), QStringLiteral("Unknown class OLK::TypeID<class C_TSceneObject>::Name"));
}

// A scene takes only a camera made for it: the script can hand it its own, none or another
// scene's, and each scene keeps its one camera (two owners would delete one twice).
TEST_F(SceneScript, SetCameraWithItsOwnNoneOrAnotherScenesChangesNothing)
{
    // The native pointers are noted before the script runs, so the checks compare identity and not
    // just equal values.
    C_TCamera* own = Scene(15)->GetCamera();
    C_TCamera* third = Scene(3)->GetCamera();
    ASSERT_EQ(Run("s:SetCamera(cam); s:SetCamera(nil); s:SetCamera(s3:GetCamera()); s.Camera = s3.Camera"), QString());
    EXPECT_EQ(Scene(15)->GetCamera(), own);
    EXPECT_EQ(Scene(3)->GetCamera(), third);
    EXPECT_EQ(Eval("cam:GetScale()"), QStringLiteral("1"));
    EXPECT_EQ(Eval("s3:GetCamera():GetScale()"), QStringLiteral("1"));
    // Stepping the view afterwards uses the cameras once more, which a camera deleted or shared by
    // mistake might not survive.
    Steps(2);
}

TEST_F(SceneScript, AKeptCameraRaisesAfterTheViewShutsDown)
{
    // Values kept by a script do not follow the view: after a shutdown they raise, and they are
    // not bound again when the view restarts. A script has to fetch its scenes and cameras anew,
    // as the last check does.
    ASSERT_EQ(Run("kept, keptScene = s:GetCamera(), s"), QString());
    ASSERT_TRUE(View()->Shutdown());
    EXPECT_EQ(Run("kept:GetScale()"), QStringLiteral("Invalid object for this method"));
    EXPECT_EQ(Run("keptScene:GetID()"), QStringLiteral("Invalid object for this method"));
    ASSERT_TRUE(View()->Init());
    EXPECT_EQ(Eval("OLK.Scenes.Get(15):GetCamera():GetScale()"), QStringLiteral("1"));
}

TEST_F(SceneScript, NonFiniteArgumentsChangeNothingAndPixelsClamp)
{
    // A position other than the default makes a call that resets the camera visible.
    ASSERT_EQ(Run("cam:SetPosition(12, 34)"), QString());
    // In Lua 0/0 is not a number and 1/0 is infinite. One bad argument refuses the whole call:
    // SetPosition(0/0, 0) may not set the good second value, so y must still be 34 at the end.
    const char* refused[] = {
        "cam:SetPosition(0/0, 0)", "cam:SetPosition(1/0, 0)", "cam:SetPositionAndScale(0, 0, 0/0)",
        "cam:SetPositionAndScale(-1/0, 0, 1)", "cam:SetScale(1/0)", "cam:SetAngle(0/0)",
        "cam:SetDestPosition(0, 0/0, 0, 0, 0, 0)",
    };
    for (const char* call : refused) EXPECT_EQ(Eval(call), QStringLiteral("false")) << call;
    // These calls are not judged by a result, so the steps that follow give a bad destination or
    // zoom range time to act before the camera is read.
    ASSERT_EQ(Run("cam:SetDestScale(0/0); cam:SetZoomRange(0/0, 1/0); cam.DestScale = -1/0"), QString());
    Steps(3);
    EXPECT_EQ(Eval("cam:GetPosition():GetX() .. ',' .. cam:GetPosition():GetY() .. ',' .. cam:GetScale() .. ',' .. cam:GetAngle()"),
              QStringLiteral("12,34,1,0"));
    // Converting 1e30 straight to an int is undefined in C++, so the pixel has to stop at the
    // limits of the 32-bit range.
    EXPECT_EQ(Eval("s:SceneToScreen(1e30, -1e30):GetX()"), QStringLiteral("2147483647"));
    EXPECT_EQ(Eval("s:SceneToScreen(1e30, -1e30):GetY()"), QStringLiteral("-2147483648"));
}

TEST_F(SceneScript, EveryMemberWithDrawnArgumentsLeavesTheViewSound)
{
    // Two overlapping boxes give the search members something to find.
    ViewBox(3355443 + 1, 0, 0, 1);
    ViewBox(3355443 + 2, 50, 20, 2);
    Step();
    // Both scripts run in the same Lua state, so what they define as globals is there for the
    // fuzz() call below. The leading "=" makes Lua use the rest as the chunk's name in its
    // messages.
    ASSERT_EQ(m_harness->Run(SceneScriptFile("kit_errors.lua"), "=kit_errors"), QString());
    ASSERT_EQ(m_harness->Run(SceneScriptFile("scene_fuzz.lua"), "=scene_fuzz"), QString());
    // fuzz() gets the class names, live objects for each class and Sane as the check of the view.
    // Its results are kept as globals to be read one by one.
    ASSERT_EQ(Run("unexpected, broken, calls = fuzz({'Camera', 'Scene'},"
                  " {Camera = {cam, s2:GetCamera(), s3:GetCamera()}, Scene = {s, s2, s3}}, OLK.Scenes.Sane, 20261217, 30)"),
              QString());
    EXPECT_EQ(Eval("unexpected"), QString());
    EXPECT_EQ(Eval("broken"), QString());
    // Guards against an empty success: a run that made hardly any calls would also leave both
    // texts empty.
    EXPECT_GT(Eval("calls").toInt(), 1000);
    EXPECT_TRUE(Sane());
}
