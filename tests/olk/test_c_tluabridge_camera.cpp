// The camera and coordinate globals as the running package's scripts call them, on the real
// view, scenes, cameras and scene objects: what they answer, the targets they give the
// cameras, the clipping and scrolling areas they set, the centring memory, and bad arguments
// of every kind.
#include "../renderer/c_trendererworld.h"

#include "c_tcamera.h"
#include "c_tluabridge.h"
#include "c_tpackagescript.h"
#include "c_tproperty.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"
#include "tloglevellines.h"
#include "tscriptglobals.h"

#include <lua.hpp>

#include <cmath>

namespace CameraGlobalsTest {
constexpr quint32 kFirst = C_TItem::ItemUserDefined + 100;
constexpr double kMinZoom = 0.025;
constexpr double kMaxZoom = 4;
// Enough 30 ms steps for any camera move of these tests to arrive.
constexpr int kMostSteps = 2000;

// The lines of a global's script error: the message, then the stack text ending in the
// call's values.
::testing::AssertionResult HasScriptError(const QStringList& lines, const QString& message, const QString& values)
{
    const QString head = QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + message + QStringLiteral("\r\n callstack:");
    for (const QString& line : lines)
        if (line.startsWith(head) && line.endsWith(values)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line \"" << head.toStdString() << " ... " << values.toStdString()
                                         << "\" in:\n"
                                         << lines.join(QLatin1Char('\n')).toStdString();
}
}  // namespace CameraGlobalsTest

using namespace CameraGlobalsTest;

class ScriptCameraGlobals : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        // Cameras publish nothing to a room.
        m_main->SetUnpluggedMode(true);
        ShowScene(0);
        Scene(0)->GetCamera()->SetZoomRange(kMinZoom, kMaxZoom);
        ASSERT_EQ(PackageScript::InstallNotes(), QString());
        // call(f, ...) notes how many results f gave, then each of them.
        ASSERT_EQ(PackageScript::Run("function call(f, ...)\n"
                                     "  local r = table.pack(f(...))\n"
                                     "  note(r.n, table.unpack(r, 1, r.n))\n"
                                     "end"),
                  QString());
        // The centring memory lasts as long as the process; a case's end does not shut its
        // package's bridge.
        C_TLUABridge::s_centring.Clear();
        Steps(2);
        Log();
    }

    static void ShowScene(int index)
    {
        Scene(index)->SetActive(true);
        Scene(index)->SetVisible(true);
    }
    static void SetFloats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), true);
        ASSERT_NE(p, nullptr);
        p->Resize(quint16(values.size()));
        for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
    }
    // A layer item of w x h at (x, y, z) under a parent item (a scene's item or another
    // layer), with its scene object.
    C_TItem* Layer(quint32 parent, float x, float y, float z, int w = 100, int h = 100)
    {
        C_TItem* item = MakeItem(m_next++, C_TItem::TypeLayer);
        item->SetParentID(parent);
        SetFloats(item, I_TProperty::PROPERTY_POSITION_VALUE, {x, y, z, 0});
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        C_TSceneObject* object = item->GetSceneObject();
        EXPECT_NE(object, nullptr);
        if (object) object->SetSize(w, h);
        return item;
    }
    static QString Id(const C_TItem* item) { return QString::number(item->GetID()); }

    // Runs the chunk; its notes (call's lines among them).
    static QStringList Notes(const QByteArray& chunk)
    {
        const QString error = PackageScript::Run(chunk);
        EXPECT_EQ(error.toStdString(), "") << chunk.constData();
        return PackageScript::TakeNotes();
    }
    // The one note of call(<global and arguments>), as "count values...".
    static std::string Call(const QByteArray& arguments)
    {
        const QStringList notes = Notes("call(" + arguments + ")");
        return (notes.size() == 1 ? notes.first() : QStringLiteral("notes: ") + notes.join(QStringLiteral(" | ")))
            .toStdString();
    }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static QStringList LinesWith(const QStringList& lines, const QString& part)
    {
        QStringList found;
        for (const QString& line : lines)
            if (line.contains(part)) found << line;
        return found;
    }

    // Steps until no scene scrolls and no camera moves; false when they never stop.
    bool StepUntilStill()
    {
        for (int i = 0; i < kMostSteps; ++i) {
            if (Call("TScrollInProgress") == "1 false") return true;
            Step();
        }
        return false;
    }

    static C_TCamera* Camera(int index) { return Scene(index)->GetCamera(); }

    quint32 m_next = kFirst;
};

TEST_F(ScriptCameraGlobals, GetNItemAtFindsTheItemsUnderAPointTopmostFirst)
{
    C_TItem* lower = Layer(50, 0, 0, 1);
    C_TItem* upper = Layer(50, 0, 0, 2);
    // Elsewhere in scene 50 a lone disabled item, and one in scene 65 that the all-scenes
    // searches find first.
    ASSERT_TRUE(lower->SetFlag(C_TItem::FLAG_DISABLE, true));
    C_TItem* top = Layer(65, 200, 0, 1);
    Steps(2);
    const QString lo = Id(lower), up = Id(upper), tp = Id(top);

    struct S_TCase
    {
        QByteArray call;
        QString result;
    };
    const S_TCase cases[] = {
        {"TGetNItemAt, 3, 400, 300, -1, 0, -1", "2 " + up + " " + lo},
        {"TGetNItemAt, 1, 400, 300, -1, 0, -1", "1 " + up},
        {"TGetNItemAt, -1, 400, 300, -1, 0, -1", "2 " + up + " " + lo},
        {"TGetNItemAt, 2^31, 400, 300, -1, 0, -1", "2 " + up + " " + lo},
        {"TGetNItemAt, 2, 400, 300, -1, 0, -1", "2 " + up + " " + lo},
        {"TGetNItemAt, 1, 100, 100, -1, 0, -1", "0"},
        {"TGetNItemAt, 3, 100, 100, -1, 0, -1", "0"},
        // The flag filter 5 keeps the disabled item alone.
        {"TGetNItemAt, -1, 400, 300, 5, 0, -1", "1 " + lo},
        {"TGetNItemAt, 1, 400, 300, 5, 0, -1", "1 " + lo},
        // The excluded item is left out.
        {"TGetNItemAt, -1, 400, 300, -1, " + up.toLatin1() + ", -1", "1 " + lo},
        // Depth 0 finds nothing that lies in a scene.
        {"TGetNItemAt, -1, 400, 300, -1, 0, 0", "0"},
        // All scenes: scene 65 comes first.
        {"TGetNItemAt, -1, 600, 300, -1, 0, -1", "1 " + tp},
        // Seven arguments name the scene; the empty scene 51 and a number outside 50-65
        // give nothing.
        {"TGetNItemAt, -1, 400, 300, -1, 0, -1, 50", "2 " + up + " " + lo},
        {"TGetNItemAt, 1, 400, 300, -1, 0, -1, 50", "1 " + up},
        {"TGetNItemAt, -1, 600, 300, -1, 0, -1, 50", "0"},
        {"TGetNItemAt, -1, 400, 300, -1, 0, -1, 51", "0"},
        {"TGetNItemAt, 1, 400, 300, -1, 0, -1, 51", "0"},
        {"TGetNItemAt, 1, 400, 300, -1, 0, -1, 49", "0"},
        {"TGetNItemAt, -1, 400, 300, -1, 0, -1, 2^40", "0"},
        // Eight arguments search every scene, whatever the seventh says.
        {"TGetNItemAt, -1, 400, 300, -1, 0, -1, 51, 0", "2 " + up + " " + lo},
        {"TGetNItemAt, 1, 600, 300, -1, 0, -1, 50, 0", "1 " + tp},
    };
    for (const S_TCase& test : cases) {
        EXPECT_EQ(Call(test.call), test.result.toStdString()) << test.call.constData();
        EXPECT_TRUE(LinesWith(Log(), QStringLiteral("SYSTEM >")).isEmpty()) << test.call.constData();
    }

    EXPECT_EQ(Call("TGetNItemAt, 0, 400, 300, -1, 0, -1"), "1 0");
    EXPECT_TRUE(HasScriptError(Log(), QStringLiteral("TGetNItemAt() > ask for 0 item"),
                               QStringLiteral("0, 400, 300, -1, 0, -1")));
    // A non-number reads as 0 too.
    EXPECT_EQ(Call("TGetNItemAt, 0/0, 400, 300, -1, 0, -1"), "1 0");
    EXPECT_EQ(LinesWith(Log(), QStringLiteral("ask for 0 item")).size(), 1);
}

TEST_F(ScriptCameraGlobals, AGoneExcludedItemGetsTheItemManagerWarningAndExcludesNothing)
{
    C_TItem* item = Layer(50, 0, 0, 1);
    Steps(2);
    EXPECT_EQ(Call("TGetNItemAt, -1, 400, 300, -1, 999, -1"), "1 " + Id(item).toStdString());
    EXPECT_EQ(LinesWith(Log(), QStringLiteral("999")).size(), 1);
}

TEST_F(ScriptCameraGlobals, SceneNumbersOutsideTheViewLogSceneIdInvalideAndReturnNothing)
{
    struct S_TCase
    {
        const char* call;
        const char* name;
        const char* values;
    };
    const S_TCase cases[] = {
        {"TScreenToScene, 49, 0, 0", "TScreenToScene()", "49, 0, 0"},
        {"TScreenToScene, 0/0, 0, 0", "TScreenToScene()", ", 0, 0"},
        {"TSceneToScreen, 66, 0, 0", "TSceneToScreen()", "66, 0, 0"},
        // Beyond 64 bits a number reads as 0; 2^32 + 50 would keep its low bits, 50.
        {"TSceneToScreen, 1e300, 0, 0", "TSceneToScreen()", ", 0, 0"},
        {"TFindNotOverllapingArea, 70, 0, 0, 10, 10", "TFindNotOverllapingArea()", "70, 0, 0, 10, 10"},
        {"TSetScrollArea, 1, 400, 300, 5, 0, 0, 0, 0, true, true, 10, 10", "TSetScrollArea()",
         "1, 400, 300, 5, 0, 0, 0, 0, true, true, 10, 10"},
        {"TSetScrollArea, -2^31, 400, 300, 5, 0, 0, 0, 0, true, true, 10, 10", "TSetScrollArea()",
         ", 400, 300, 5, 0, 0, 0, 0, true, true, 10, 10"},
    };
    for (const S_TCase& test : cases) {
        EXPECT_EQ(Call(test.call), "0") << test.call;
        const QStringList lines = Log();
        EXPECT_TRUE(HasScriptError(lines, QLatin1String(test.name) + QStringLiteral(" > scene id invalide "),
                                   QLatin1String(test.values)))
            << test.call;
        EXPECT_EQ(LinesWith(lines, QStringLiteral("SYSTEM >")).size(), 1) << test.call;
    }
}

TEST_F(ScriptCameraGlobals, ConversionsUseTheSceneTransformsOfTheLastStep)
{
    // The identity camera of scene 50: its origin at the widget's centre.
    EXPECT_EQ(Call("TScreenToScene, 50, 400, 300"), "2 0 0");
    EXPECT_EQ(Call("TSceneToScreen, 50, 0, 0"), "2 400 300");
    // (-389.5, -296.51) lands on (10.5, 3.49) and rounds to the nearest pixel.
    EXPECT_EQ(Call("TSceneToScreen, 50, -389.5, -296.51"), "2 11 3");
    EXPECT_EQ(Call("TSceneToScreen, 50, -390.5, -296.5"), "2 10 4");
    // A moved and zoomed camera counts once a step has run.
    ASSERT_TRUE(Camera(0)->SetPositionAndScale(100, 50, 2));
    Step();
    const QPointF scene = Scene(0)->ScreenToScene(10, 20);
    EXPECT_EQ(Call("TScreenToScene, 50, 10, 20"),
              QStringLiteral("2 %1 %2").arg(scene.x(), 0, 'g', 14).arg(scene.y(), 0, 'g', 14).toStdString());
    EXPECT_EQ(Call("TScreenToScene, 50, 400, 300"), "2 100 50");
    EXPECT_EQ(Call("TSceneToScreen, 50, 110, 60"), "2 420 320");
    // Screen points are integers: 10.9 is 10.
    EXPECT_EQ(Call("TScreenToScene, 50, 400.9, 300.9"), "2 100 50");
    EXPECT_TRUE(LinesWith(Log(), QStringLiteral("SYSTEM >")).isEmpty());
}

TEST_F(ScriptCameraGlobals, GetGlobalPosGivesTheSceneObjectsPositionWithItsParentsApplied)
{
    C_TItem* parent = Layer(50, 100, 50, 1);
    C_TItem* child = Layer(parent->GetID(), 10, 20, 1);
    Steps(1);
    EXPECT_EQ(Call("TGetGlobalPos, " + Id(child).toLatin1()), "2 110 70");
    parent->GetSceneObject()->SetPos(200, -30);
    EXPECT_EQ(Call("TGetGlobalPos, " + Id(child).toLatin1()), "2 210 -10");
    EXPECT_EQ(Call("TGetGlobalPos, " + Id(parent).toLatin1()), "2 200 -30");
    Log();
    // -1 is no item, silently; a missing number gets its line.
    EXPECT_EQ(Call("TGetGlobalPos, -1"), "0");
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Call("TGetGlobalPos, 999"), "0");
    EXPECT_TRUE(HasScriptError(Log(), QStringLiteral("TGetGlobalPos() > item NULL "), QStringLiteral("999")));
    // A scene's own item has no scene object.
    EXPECT_EQ(Call("TGetGlobalPos, 50"), "0");
}

TEST_F(ScriptCameraGlobals, FindNotOverllapingAreaStartsAtTheGivenPointOrTheConstraintCentre)
{
    // An empty scene: the point given.
    EXPECT_EQ(Call("TFindNotOverllapingArea, 51, 12.5, -34, 10, 10"), "2 12.5 -34");
    // The constraint area (0, 0)-(999, 999) starts at its centre.
    Scene(1)->SetContraintAreaRect(0, 0, 1000, 1000);
    Scene(1)->SetContraintAreaActivatedFlag(true);
    EXPECT_EQ(Call("TFindNotOverllapingArea, 51, 12, 34, 10, 10"), "2 500 500");
    // A covered start point gives the scene's own search result, away from the start.
    Layer(50, 0, 0, 1, 300, 300);
    Steps(2);
    const QPointF free = Scene(0)->FindNotOverlappingArea(0, 0, 10, 10);
    ASSERT_NE(free, QPointF(0, 0));
    EXPECT_EQ(Call("TFindNotOverllapingArea, 50, 0, 0, 10, 10"),
              QStringLiteral("2 %1 %2").arg(free.x(), 0, 'g', 14).arg(free.y(), 0, 'g', 14).toStdString());
    EXPECT_TRUE(LinesWith(Log(), QStringLiteral("SYSTEM >")).isEmpty());
}

TEST_F(ScriptCameraGlobals, SetScrollAreaPlacesTheAreaNowAndTakesTheMarginsAtTheNextResize)
{
    ASSERT_EQ(Scene(0)->GetMargins(), QRect(0, 0, 0, 0));
    ASSERT_TRUE(Camera(0)->SetPosition(30, 40));
    EXPECT_EQ(Call("TSetScrollArea, 50, 400, 300, 5, 10, 20, 30, 40, true, false, 2000, 1000"), "0");
    // Placing the area puts the camera back at the origin at once.
    EXPECT_EQ(Camera(0)->GetPosition(), QPointF(0, 0));
    // Docked top left with the margins it had.
    EXPECT_EQ(Scene(0)->GetClippingArea(), QRect(0, 0, 400, 300));
    EXPECT_EQ(Scene(0)->GetDockCode(), int(C_TScene::DK_TopLeft));
    EXPECT_EQ(Scene(0)->GetScrollingArea(), QRect(QPoint(0, 0), QPoint(1999, 999)));
    EXPECT_TRUE(Camera(0)->IsScrollXAllowed());
    EXPECT_FALSE(Camera(0)->IsScrollYAllowed());
    // Left 30, top 10, right 40, bottom 20.
    EXPECT_EQ(Scene(0)->GetMargins(), QRect(30, 10, 40, 20));
    Step();
    EXPECT_EQ(Scene(0)->GetClippingArea(), QRect(0, 0, 400, 300));

    Widget()->setGeometry(0, 0, 900, 700);
    Pump();
    Step();
    EXPECT_EQ(Scene(0)->GetClippingArea(), QRect(30, 10, 400, 300));
    // Docked bottom right, the same margins: 900 - 40 - 200, 700 - 20 - 100.
    EXPECT_EQ(Call("TSetScrollArea, 50, 200, 100, 8, 10, 20, 30, 40, false, true, 0, 0"), "0");
    EXPECT_EQ(Scene(0)->GetClippingArea(), QRect(660, 580, 200, 100));
    EXPECT_FALSE(Camera(0)->IsScrollXAllowed());
    EXPECT_TRUE(Camera(0)->IsScrollYAllowed());
    // A scrolling size of 0 leaves no scrolling area.
    EXPECT_TRUE(Scene(0)->GetScrollingArea().isNull());
    // Without a size the area gives the scene the whole widget and the camera stays.
    ASSERT_TRUE(Camera(0)->SetPosition(30, 40));
    EXPECT_EQ(Call("TSetScrollArea, 50, 0, 0, 0, 0, 0, 0, 0, true, true, 10, 10"), "0");
    EXPECT_EQ(Scene(0)->GetClippingArea().width(), 0);
    EXPECT_EQ(Camera(0)->GetPosition(), QPointF(30, 40));
    EXPECT_EQ(Scene(0)->GetScrollingArea(), QRect(0, 0, 10, 10));
    EXPECT_TRUE(LinesWith(Log(), QStringLiteral("SYSTEM >")).isEmpty());
}

TEST_F(ScriptCameraGlobals, MoveCameraTargetsTheFirstAndTableScenesUntilBothArrive)
{
    // Scene 2's camera keeps its default range, which ends at 1.
    ShowScene(2);
    EXPECT_EQ(Call("TMoveCamera, 0, 0, 100"), "0");
    EXPECT_EQ(Camera(0)->GetDestScale(), kMaxZoom);
    EXPECT_EQ(Camera(2)->GetDestScale(), 1.0);
    EXPECT_EQ(Call("TScrollInProgress"), "1 true");
    // Other scenes' cameras stay.
    EXPECT_EQ(Camera(1)->GetDestScale(), 0.0);
    EXPECT_FALSE(Camera(1)->IsSmoothMoving());

    EXPECT_EQ(Call("TMoveCamera, 120, -80, 0.5"), "0");
    EXPECT_EQ(Camera(0)->GetDestScale(), 0.5);
    EXPECT_EQ(Camera(2)->GetDestScale(), 0.5);
    EXPECT_EQ(Camera(0)->GetDestination(), QPointF(120, -80));
    EXPECT_EQ(Camera(2)->GetDestination(), QPointF(120, -80));
    Step();
    EXPECT_EQ(Call("TScrollInProgress"), "1 true");
    ASSERT_TRUE(StepUntilStill());
    for (int index : {0, 2}) {
        EXPECT_NEAR(Camera(index)->GetPosition().x(), 120, 1) << index;
        EXPECT_NEAR(Camera(index)->GetPosition().y(), -80, 1) << index;
        EXPECT_FALSE(Camera(index)->IsMoving()) << index;
    }
    EXPECT_NEAR(Camera(0)->GetScale(), 0.5, 1e-3);
    EXPECT_NEAR(Camera(2)->GetScale(), 0.5, 1e-3);
    // Any count is accepted, and no line is written.
    EXPECT_EQ(Call("TScrollInProgress, 1, 2"), "1 false");
    EXPECT_TRUE(Log().isEmpty());
    // The other end of the ranges.
    EXPECT_EQ(Call("TMoveCamera, 120, -80, 0.001"), "0");
    EXPECT_EQ(Camera(0)->GetDestScale(), kMinZoom);
    EXPECT_EQ(Camera(2)->GetDestScale(), Camera(2)->GetMinZoom());
}

TEST_F(ScriptCameraGlobals, ScrollInProgressFollowsTheScenesDragScrollAndTheCameras)
{
    EXPECT_EQ(Call("TScrollInProgress"), "1 false");
    // A camera of a hidden scene counts too.
    Camera(7)->SetDragScrolled(true);
    EXPECT_EQ(Call("TScrollInProgress"), "1 true");
    Camera(7)->SetDragScrolled(false);
    ASSERT_TRUE(Camera(9)->SetDestPosition(10, 10, 0, 0, 0, 0));
    EXPECT_EQ(Call("TScrollInProgress"), "1 true");
}

TEST_F(ScriptCameraGlobals, CenterOnItemTargetsTheItemsPositionWithZoomFitAndOffset)
{
    ShowScene(2);
    Camera(2)->SetZoomRange(kMinZoom, kMaxZoom);
    C_TItem* item = Layer(52, 100, 50, 1);
    C_TItem* wide = Layer(52, -300, 40, 1, 1000, 100);
    Steps(1);
    const QByteArray id = Id(item).toLatin1(), wideId = Id(wide).toLatin1();

    // Two arguments: the zoom kept, both the item's camera and the first scene's move.
    EXPECT_EQ(Call("TCenterOnItem, " + id + ", 0"), "0");
    for (int index : {0, 2}) {
        EXPECT_EQ(Camera(index)->GetDestination(), QPointF(100, 50)) << index;
        EXPECT_EQ(Camera(index)->GetDestScale(), 0.0) << index;
        EXPECT_TRUE(Camera(index)->IsSmoothMoving()) << index;
    }
    // The offset goes down the screen.
    EXPECT_EQ(Call("TCenterOnItem, " + id + ", 25"), "0");
    EXPECT_EQ(Camera(2)->GetDestination(), QPointF(100, 75));
    // A zoom without fit: clamped to each camera's range, centred on the position.
    Camera(0)->SetZoomRange(kMinZoom, 1.5);
    EXPECT_EQ(Call("TCenterOnItem, " + id + ", 0, 2, false"), "0");
    EXPECT_EQ(Camera(2)->GetDestScale(), 2.0);
    EXPECT_EQ(Camera(0)->GetDestScale(), 1.5);
    EXPECT_EQ(Camera(2)->GetDestination(), QPointF(100, 50));
    // Fit: 1000 wide at zoom 2 in the 800-wide view is 1200 too wide, shown from its left
    // edge; 100 high at zoom 2 fits.
    EXPECT_EQ(Call("TCenterOnItem, " + wideId + ", 0, 2"), "0");
    EXPECT_EQ(Camera(2)->GetDestination(), QPointF(-300 - 600, 40));
    EXPECT_EQ(Call("TCenterOnItem, " + wideId + ", 0, 2, true"), "0");
    EXPECT_EQ(Camera(2)->GetDestination(), QPointF(-900, 40));
    EXPECT_EQ(Call("TCenterOnItem, " + wideId + ", 0, 2, false"), "0");
    EXPECT_EQ(Camera(2)->GetDestination(), QPointF(-300, 40));
    EXPECT_TRUE(LinesWith(Log(), QStringLiteral("SYSTEM >")).isEmpty());

    // -1 does nothing silently; a missing item gets its line; a scene item has no object.
    const double zoom = Camera(2)->GetDestScale();
    EXPECT_EQ(Call("TCenterOnItem, -1, 0, 3"), "0");
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Call("TCenterOnItem, 999, 0, 3"), "0");
    EXPECT_TRUE(HasScriptError(Log(), QStringLiteral("TCenterOnItem() > item NULL "), QStringLiteral("999, 0, 3")));
    EXPECT_EQ(Call("TCenterOnItem, 52, 0, 3"), "0");
    EXPECT_EQ(Camera(2)->GetDestScale(), zoom);
}

TEST_F(ScriptCameraGlobals, UncenterSendsTheRememberedCameraBackEachTimeAndAnotherSceneAtOnce)
{
    // Scenes A and B apart from the first scene, whose camera follows every centring.
    constexpr int kA = 3, kB = 4;
    ShowScene(kA);
    ShowScene(kB);
    C_TItem* a = Layer(50 + kA, 200, 100, 1);
    C_TItem* b = Layer(50 + kB, -150, 60, 1);
    ASSERT_TRUE(Camera(kA)->SetPosition(30, 40));
    Steps(1);
    ASSERT_EQ(Camera(kA)->GetPosition(), QPointF(30, 40));
    const QByteArray aId = Id(a).toLatin1(), bId = Id(b).toLatin1();
    EXPECT_FALSE(C_TLUABridge::s_centring.m_set);

    EXPECT_EQ(Call("TCenterOnItem, " + aId + ", 0, 0, false"), "0");
    EXPECT_TRUE(C_TLUABridge::s_centring.m_set);
    ASSERT_TRUE(StepUntilStill());
    EXPECT_NEAR(Camera(kA)->GetPosition().x(), 200, 1);
    EXPECT_EQ(Call("TUncenterFromItem"), "0");
    EXPECT_EQ(Camera(kA)->GetDestination(), QPointF(30, 40));
    ASSERT_TRUE(StepUntilStill());
    EXPECT_NEAR(Camera(kA)->GetPosition().x(), 30, 1);
    EXPECT_NEAR(Camera(kA)->GetPosition().y(), 40, 1);
    // The memory stays: moved away, the camera goes back there again, and centring again in
    // the same scene remembers nothing new.
    ASSERT_TRUE(Camera(kA)->SetPosition(-50, -60));
    EXPECT_EQ(Call("TCenterOnItem, " + aId + ", 0, 0, false"), "0");
    EXPECT_EQ(Call("TUncenterFromItem, 1, 2"), "0");
    EXPECT_EQ(Camera(kA)->GetDestination(), QPointF(30, 40));
    EXPECT_EQ(LinesWith(Log(), QStringLiteral("SYSTEM >")).join(QLatin1Char('\n')).toStdString(), "");

    // A then B: A's camera goes back at once, and B's position is remembered.
    ASSERT_TRUE(Camera(kB)->SetPosition(5, 6));
    EXPECT_EQ(Call("TCenterOnItem, " + aId + ", 0, 0, false"), "0");
    EXPECT_EQ(Camera(kA)->GetDestination(), QPointF(200, 100));
    EXPECT_EQ(Call("TCenterOnItem, " + bId + ", 0, 0, false"), "0");
    EXPECT_EQ(Camera(kA)->GetDestination(), QPointF(30, 40));
    EXPECT_EQ(Camera(kB)->GetDestination(), QPointF(-150, 60));
    EXPECT_EQ(C_TLUABridge::s_centring.m_scene, kB);
    EXPECT_EQ(C_TLUABridge::s_centring.m_x, 5.0);
    EXPECT_EQ(C_TLUABridge::s_centring.m_y, 6.0);
    ASSERT_TRUE(StepUntilStill());
    EXPECT_EQ(Call("TUncenterFromItem"), "0");
    EXPECT_EQ(Camera(kB)->GetDestination(), QPointF(5, 6));
    ASSERT_TRUE(StepUntilStill());

    // The bridge's shut forgets the centring: uncentring in the next package does nothing.
    ASSERT_TRUE(I_TPackageManager::Get()->StopPackage());
    EXPECT_FALSE(C_TLUABridge::s_centring.m_set);
    ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("Main")));
    ASSERT_EQ(PackageScript::Run("TUncenterFromItem()"), QString());
    EXPECT_FALSE(Camera(kB)->IsSmoothMoving());
    EXPECT_FALSE(Camera(kA)->IsSmoothMoving());
}

TEST_F(ScriptCameraGlobals, CameraFollowItemFollowsWithTheSlownessAndStopsForAGoneItem)
{
    ShowScene(2);
    C_TItem* item = Layer(52, 10, 20, 1);
    Steps(1);
    const QByteArray id = Id(item).toLatin1();
    EXPECT_EQ(Call("TCameraFollowItem, " + id + ", 3, true"), "0");
    for (int index : {0, 2}) {
        EXPECT_TRUE(Camera(index)->IsFollowing()) << index;
        EXPECT_EQ(Camera(index)->GetFollowedItemID(), int(item->GetID())) << index;
        EXPECT_EQ(Camera(index)->GetFollowArgument(), 3) << index;
        EXPECT_EQ(Camera(index)->GetSpeedFactor(), 5.75) << index;
    }
    EXPECT_EQ(Camera(1)->IsFollowing(), false);
    EXPECT_EQ(Call("TCameraFollowItem, " + id + ", 0, true, 2.5"), "0");
    EXPECT_EQ(Camera(2)->GetSpeedFactor(), 2.5);
    EXPECT_EQ(Call("TCameraFollowItem, " + id + ", 0, false"), "0");
    EXPECT_FALSE(Camera(2)->IsFollowing());
    EXPECT_FALSE(Camera(0)->IsFollowing());
    EXPECT_TRUE(LinesWith(Log(), QStringLiteral("SYSTEM >")).isEmpty());

    // The followed item goes: the cameras' own line, and following ends.
    EXPECT_EQ(Call("TCameraFollowItem, " + id + ", 0, true"), "0");
    const quint32 gone = item->GetID();
    ASSERT_TRUE(m_manager->DeleteItem(gone));
    Steps(2);
    const QString line = QStringLiteral("C_TCamera::Update() Invalid item to follow ") + QString::number(gone);
    EXPECT_GE(LinesWith(Log(), line).size(), 1);
    EXPECT_FALSE(Camera(2)->IsFollowing());
    EXPECT_FALSE(Camera(0)->IsFollowing());
    // Following it again finds nothing to follow.
    EXPECT_EQ(Call("TCameraFollowItem, " + id + ", 0, true"), "0");
    EXPECT_TRUE(HasScriptError(Log(), QStringLiteral("TCameraFollowItem() > item NULL "), QStringLiteral(", 0, true")));
    EXPECT_FALSE(Camera(2)->IsFollowing());
}

// Scripts are outside input: every call below answers and the chunk goes on, with the stack
// as it was plus the results.
TEST_F(ScriptCameraGlobals, BadArgumentsNeverRaiseNorBreakTheCameras)
{
    ShowScene(2);
    C_TItem* item = Layer(52, 10, 20, 1);
    Steps(1);
    const QByteArray id = Id(item).toLatin1();
    const QByteArray calls[] = {
        "TGetNItemAt, 0/0, 0/0, math.huge, -math.huge, 0/0, 2^63",
        "TGetNItemAt, 2^53, 400, 300, 2^53, -1, -2^31, 50",
        "TGetNItemAt, -2^31, 400, 300, {}, print, 'x', nil, 2^31",
        "TGetNItemAt, 1, 2^31, -2^31, -1, 0, 2^40, 65, 1e300",
        "TScreenToScene, 50, 1e300, -1e300",
        "TScreenToScene, 50, 0/0, 'x'",
        "TSceneToScreen, 50, 1e39, -1e300",
        "TSceneToScreen, 50, 0/0, math.huge",
        "TFindNotOverllapingArea, 50, 0/0, 1e39, -5, 2^40",
        "TFindNotOverllapingArea, 50, 0, 0, -2^31, 2^31 - 1",
        "TFindNotOverllapingArea, 50, math.huge, 0, 0, 0",
        "TSetScrollArea, 50, 0, -5, 5, 0, 0, 0, 0, true, true, 0, -3",
        "TSetScrollArea, 50, 2^31 - 1, -2^31, 99, 2^31 - 1, -2^31, 2^31 - 1, -2^31, nil, {}, -2^31, 2^31 - 1",
        "TSetScrollArea, 50, 0/0, math.huge, -1, 0/0, 0/0, 0/0, 0/0, 0/0, 0/0, 0/0, 0/0",
        "TMoveCamera, 0/0, math.huge, -1",
        "TMoveCamera, 1e39, -1e39, 0/0",
        "TMoveCamera, 0, 0, -math.huge",
        "TCenterOnItem, " + id + ", 0/0, math.huge, true",
        "TCenterOnItem, " + id + ", 1e39, -1e39",
        "TCenterOnItem, " + id + ", 0, 1e300",
        "TCenterOnItem, {}, 0",
        "TCenterOnItem, 2^64, 0",
        "TCameraFollowItem, " + id + ", 2^53, true, 0/0",
        "TCameraFollowItem, " + id + ", 0/0, 'yes', math.huge",
        "TCameraFollowItem, " + id + ", 0, false, -1e39",
        "TCameraFollowItem, 0, 0, true",
        "TScrollInProgress, 0/0, {}, print",
        "TUncenterFromItem, 0/0, {}",
    };
    for (const QByteArray& call : calls) {
        lua_State* L = PackageScript::State();
        ASSERT_NE(L, nullptr);
        const int top = lua_gettop(L);
        const QStringList notes = Notes("call(" + call + ") note('next')");
        ASSERT_EQ(notes.size(), 2) << call.constData();
        EXPECT_EQ(notes.at(1), QStringLiteral("next")) << call.constData();
        EXPECT_EQ(lua_gettop(L), top) << call.constData();
        Step();
    }
    Log();
    // The cameras still answer and move.
    Camera(0)->SetZoomRange(kMinZoom, kMaxZoom);
    Camera(2)->SetZoomRange(kMinZoom, kMaxZoom);
    EXPECT_EQ(Call("TCameraFollowItem, " + id + ", 0, false"), "0");
    EXPECT_EQ(Call("TSetScrollArea, 50, 0, 0, 0, 0, 0, 0, 0, true, true, 0, 0"), "0");
    EXPECT_EQ(Call("TMoveCamera, 40, 30, 1"), "0");
    ASSERT_TRUE(StepUntilStill());
    for (int index : {0, 2}) {
        const QPointF position = Camera(index)->GetPosition();
        EXPECT_TRUE(std::isfinite(position.x()) && std::isfinite(position.y())) << index;
        EXPECT_NEAR(position.x(), 40, 1) << index;
        EXPECT_NEAR(Camera(index)->GetScale(), 1, 1e-3) << index;
    }
}
