// "Renderer" and "MapRendererScene" on the real view and widget: the size, the scenes by
// script number, and the searches across the active scenes, with the list elements whose
// items went away.
#include "c_olkrenderer.h"
#include "c_tolkrendererworld.h"
#include "slb.h"

#include <cmath>

namespace {
class C_TRendererScriptTest : public C_TOLKRendererWorld
{
protected:
    // A: 100 x 100 at (0, 0), z 10, focusable; B: at (20, 0), z 20; C: under scene 3 (item 53)
    // at (0, 0), z 5, that scene made active (and shown: a hidden scene is never laid out, so
    // its objects have no place to be hit at) by a script.
    void MakeThree()
    {
        m_a = Sprite(kLocal + 1, kScene15, 0, 0, 10, true);
        m_b = Sprite(kLocal + 2, kScene15, 20, 0, 20, false);
        m_c = Sprite(kLocal + 3, C_TItem::ItemSceneFirst + 3, 0, 0, 5, false);
        ASSERT_EQ(Run("r = OLK.Renderer(); m = r:GetScene(); m[4]:SetActive(true); m[4]:SetVisible(true)\n"
                      "function ids(l) local t = {} for i = 1, l:lenght() do t[#t + 1] = l[i] and l[i]:GetID() or 'nil' end"
                      " return table.concat(t, ',') end\n"
                      "function found(...) local o = r:FindObject(...) return o and o:GetID() or 'nil' end"),
                  QString());
        Steps(2);
    }
    // The scene point of the widget's middle reads as two finite numbers.
    void ExpectFinitePoint()
    {
        const QString point = Eval("m[16]:ScreenToScene(400, 300):GetX() .. ' ' .. m[16]:ScreenToScene(400, 300):GetY()");
        const QStringList numbers = point.split(QLatin1Char(' '));
        ASSERT_EQ(numbers.size(), 2) << point.toStdString();
        for (const QString& number : numbers) {
            bool ok = false;
            EXPECT_TRUE(std::isfinite(number.toDouble(&ok)) && ok) << point.toStdString();
        }
    }
    QString Id(const C_TItem* item) const { return QString::number(item->GetID()); }
    QString Ids(std::initializer_list<const C_TItem*> items) const
    {
        QStringList ids;
        for (const C_TItem* item : items) ids << Id(item);
        return ids.join(QLatin1Char(','));
    }

    C_TItem* m_a = nullptr;
    C_TItem* m_b = nullptr;
    C_TItem* m_c = nullptr;
};
}  // namespace

TEST_F(C_TRendererScriptTest, TheSizeIsTheWidgetsOrWhileHiddenTheWindows)
{
    ASSERT_EQ(Run("r = OLK.Renderer()"), QString());
    EXPECT_EQ(Eval("r:GetWidth() .. 'x' .. r:GetHeight()"), QStringLiteral("800x600"));
    ASSERT_EQ(Run("r:SetWidth(640)"), QString());
    EXPECT_EQ(Eval("r:GetWidth() .. 'x' .. r:GetHeight()"), QStringLiteral("640x600"));
    EXPECT_EQ(Widget()->geometry(), QRect(0, 0, 640, 600));
    ASSERT_EQ(Run("r.Height = 480.9"), QString());
    EXPECT_EQ(Eval("r.Height"), QStringLiteral("480"));
    ASSERT_EQ(Run("r:SetSize(1024, 768)"), QString());
    EXPECT_EQ(Widget()->geometry(), QRect(0, 0, 1024, 768));

    Widget()->hide();
    m_gui.m_windowSize = QSize(1280, 720);
    EXPECT_EQ(Eval("r:GetWidth() .. 'x' .. r:GetHeight()"), QStringLiteral("1280x720"));
    ASSERT_EQ(Run("r:SetWidth(500)"), QString());
    EXPECT_EQ(Widget()->geometry(), QRect(0, 0, 500, 720));
}

TEST_F(C_TRendererScriptTest, TheMapGivesTheSixteenScenesByScriptNumber)
{
    ASSERT_EQ(Run("m = OLK.Renderer():GetScene()"), QString());
    EXPECT_EQ(Eval("OLK.type(m)"), QStringLiteral("MapRendererScene"));
    EXPECT_EQ(Eval("m[1]:GetID() .. m[3]:GetID() .. m[16]:GetID() .. m[1.9]:GetID() .. m['3']:GetID()"), QStringLiteral("5052655052"));
    for (const char* key : {"0", "17", "-1", "'x'", "true", "0/0", "2^31", "-2^31", "1e300", "{}"})
        EXPECT_EQ(Eval(QByteArray("m[") + key + "]"), QStringLiteral("nil")) << key;
    EXPECT_EQ(Eval("m.x"), QStringLiteral("nil"));
    EXPECT_TRUE(Error("m[1] = 5").contains(QStringLiteral("__newindex metamethod not implemented"))) << Error("m[1] = 5").toStdString();
    // The map outlives the renderer that gave it.
    ASSERT_EQ(Run("m = OLK.Renderer():GetScene(); collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Eval("m[16]:GetID()"), QStringLiteral("65"));
    // Between the view's Shutdown and Init nothing is there to read.
    View()->Shutdown();
    EXPECT_EQ(Eval("tostring(m[16]) .. OLK.Renderer():FindNObjects(-1, 400, 300, -1, nil, -1, 0):lenght()"), QStringLiteral("nil0"));
    EXPECT_EQ(Eval("OLK.Renderer():FindObject(400, 300, -1, nil, -1, 0)"), QStringLiteral("nil"));
    View()->Init();
    EXPECT_EQ(Eval("m[16]:GetID()"), QStringLiteral("65"));
}

// Made by a script, destroyed at its collection; handed out by pointer, never.
TEST_F(C_TRendererScriptTest, ScriptMadeObjectsDieWithTheirValues)
{
    const int renderers = Alive(QStringLiteral("C_OLKRenderer"));
    const int inputs = Alive(QStringLiteral("C_OLKInput"));
    ASSERT_EQ(Run("r = OLK.Renderer(); i = OLK.Input()"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKRenderer")), renderers + 1);
    EXPECT_EQ(Alive(QStringLiteral("C_OLKInput")), inputs + 1);
    ASSERT_EQ(Run("r = nil; i = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKRenderer")), renderers);
    EXPECT_EQ(Alive(QStringLiteral("C_OLKInput")), inputs);

    C_OLKRenderer native;
    lua_State* L = PackageScript::State();
    ASSERT_TRUE(OLK::Private::Type<C_OLKRenderer*>::push(L, &native) == 1);
    lua_setglobal(L, "p");
    EXPECT_EQ(Eval("p:GetWidth()"), QStringLiteral("800"));
    ASSERT_EQ(Run("p = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Alive(QStringLiteral("C_OLKRenderer")), renderers + 1);
}

TEST_F(C_TRendererScriptTest, FindObjectTakesTheTopmostOfTheHighestSceneWithAHit)
{
    MakeThree();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Eval("found(410, 300, -1, nil, -1, 0)"), Id(m_b));
    EXPECT_EQ(Eval("OLK.rawptr(r:FindObject(410, 300, -1, nil, -1, 0)) == OLK.rawptr(r:FindObject(410, 300, -1, nil, -1, 0))"),
              QStringLiteral("true"));
    // Its own class under the presented one.
    EXPECT_EQ(Eval("OLK.type(r:FindObject(410, 300, -1, nil, -1, 0):ToSprite())"), QStringLiteral("Sprite"));
    ASSERT_EQ(Run("b = r:FindObject(410, 300, -1, nil, -1, 0):ToSprite()"), QString());
    EXPECT_EQ(Eval("found(410, 300, -1, b, -1, 0)"), Id(m_a));
    // The flag keeps its low 16 bits: 65535 is -1 (every item), 65536 is 0 (FLAG_FOCUS).
    EXPECT_EQ(Eval("found(410, 300, 0, nil, -1, 0)"), Id(m_a));
    EXPECT_EQ(Eval("found(410, 300, 65535, nil, -1, 0)"), Id(m_b));
    EXPECT_EQ(Eval("found(410, 300, 65536, nil, -1, 0)"), Id(m_a));
    EXPECT_EQ(Eval("found(410, 300, -1, nil, 15, 0)"), Id(m_a));
    EXPECT_EQ(Eval("found(10, 10, -1, nil, -1, 0)"), QStringLiteral("nil"));
    // Scene 3's hit wins only where scene 15 has none (below z 10 there).
    EXPECT_EQ(Eval("found(410, 300, -1, nil, 9, 0)"), Id(m_c));
    // Excluded values that are no synchronised object exclude nothing.
    for (const char* excluded : {"5", "{}", "OLK.Color(1, 2, 3, 4)", "'x'", "true"})
        EXPECT_EQ(Eval(QByteArray("found(410, 300, -1, ") + excluded + ", -1, 0)"), Id(m_b)) << excluded;
}

TEST_F(C_TRendererScriptTest, FindNObjectsListsTheHitsTopmostFirstHigherScenesFirst)
{
    MakeThree();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Eval("ids(r:FindNObjects(2, 410, 300, -1, nil, -1, 0))"), Ids({m_b, m_a}));
    EXPECT_EQ(Eval("ids(r:FindNObjects(3, 410, 300, -1, nil, -1, 0))"), Ids({m_b, m_a, m_c}));
    EXPECT_EQ(Eval("ids(r:FindNObjects(-1, 410, 300, -1, nil, -1, 0))"), Ids({m_b, m_a, m_c}));
    EXPECT_EQ(Eval("ids(r:FindNObjects(1, 410, 300, -1, nil, -1, 0))"), Ids({m_b}));
    EXPECT_EQ(Eval("r:FindNObjects(0, 410, 300, -1, nil, -1, 0):lenght()"), QStringLiteral("0"));
    // Counts past 32 bits wrap; 1e300 converts to no count a number can say.
    EXPECT_EQ(Eval("r:FindNObjects(2^32, 410, 300, -1, nil, -1, 0):lenght()"), QStringLiteral("0"));
    EXPECT_EQ(Eval("OLK.type(r:FindNObjects(1e300, 410, 300, -1, nil, -1, 0))"), QStringLiteral("SynchObjectList"));
    EXPECT_EQ(Eval("OLK.rawptr(r:FindNObjects(1, 410, 300, -1, nil, -1, 0)[1]) == OLK.rawptr(r:FindObject(410, 300, -1, nil, -1, 0))"),
              QStringLiteral("true"));
    ASSERT_EQ(Run("m[4]:SetActive(false)"), QString());
    EXPECT_EQ(Eval("ids(r:FindNObjects(-1, 410, 300, -1, nil, -1, 0))"), Ids({m_b, m_a}));
    // The list is the script's, its elements the items' objects.
    ASSERT_EQ(Run("l = r:FindNObjects(-1, 410, 300, -1, nil, -1, 0); l = nil; collectgarbage(); collectgarbage()"), QString());
    EXPECT_EQ(Eval("found(410, 300, -1, nil, -1, 0)"), Id(m_b));
    EXPECT_NE(m_b->GetSynchObject(false), nullptr);
}

// An item deleted while a script keeps a list of its object: the element reads as nil.
TEST_F(C_TRendererScriptTest, AListOutlivesTheItemsItNames)
{
    MakeThree();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Run("l = r:FindNObjects(-1, 410, 300, -1, nil, -1, 0); a = l[2]"), QString());
    ASSERT_EQ(Eval("ids(l)"), Ids({m_b, m_a, m_c}));
    const QString a = Id(m_a);
    ASSERT_EQ(Eval("TDeleteItem(" + a.toUtf8() + ")"), QStringLiteral("true"));
    // Out of the table, its object waits among the removed items: gone for the list already.
    EXPECT_EQ(Eval("tostring(l[2]) .. tostring(l:at(1)) .. l:lenght()"), QStringLiteral("nilnil3"));
    // Then the removed items are deleted, and with them their script objects.
    m_manager->ProcessPendingItems(false);
    m_manager->DeletePendingItems();
    Steps(10, 100);
    ASSERT_FALSE(m_manager->ItemExists(a.toUInt()));
    EXPECT_EQ(Eval("l[2]"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("l:at(1)"), QStringLiteral("nil"));
    EXPECT_EQ(Eval("l:lenght()"), QStringLiteral("3"));
    EXPECT_EQ(Eval("l[1]:GetID() .. ',' .. l[3]:GetID()"), Ids({m_b, m_c}));
    // The script's own reference to the gone object raises; as the excluded one it is none.
    EXPECT_TRUE(Error("return a:GetID()").contains(QStringLiteral("Invalid")));
    EXPECT_EQ(Eval("found(410, 300, -1, a, -1, 0)"), Id(m_b));
}

// Sizes Qt cannot take, then the view made again as a reset makes it: the numbers stay finite.
TEST_F(C_TRendererScriptTest, BadSizesKeepTheGeometryWithinQtsBounds)
{
    MakeThree();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* size : {"0, 0", "-1, -1", "2^31, 2^31", "0/0, 0/0", "-2^31, 2^31 - 1", "1e300, -1e300"}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Run(QByteArray("r:SetSize(") + size + ")"), QString());
        const QRect geometry = Widget()->geometry();
        EXPECT_GE(geometry.width(), 0);
        EXPECT_GE(geometry.height(), 0);
        EXPECT_LE(geometry.width(), QWIDGETSIZE_MAX);
        EXPECT_LE(geometry.height(), QWIDGETSIZE_MAX);
        Step();
        ExpectFinitePoint();
        // The searches at pixels far outside and with extreme margins find or miss, never fail.
        for (const char* search : {"found(-2^31, 2^31, -1, nil, -1, 0)", "found(410, 300, -32769, nil, -1, -1)",
                                   "found(410, 300, -1, nil, -1, 2^31 - 1)", "r:FindNObjects(-1, 1e9, -1e9, -1, nil, -1, 2^31 - 1):lenght()"})
            EXPECT_FALSE(Eval(search).startsWith(QStringLiteral("error"))) << search;
    }
    View()->Shutdown();
    View()->Init();
    ASSERT_EQ(Run("r:SetSize(800, 600)"), QString());
    Steps(2);
    ExpectFinitePoint();
    EXPECT_EQ(Eval("r:FindNObjects(-1, 410, 300, -1, nil, -1, 0):lenght()"), QStringLiteral("0"));
}
