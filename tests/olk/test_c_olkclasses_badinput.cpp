// The application classes of the table view under drawn script values, on the real view and
// widget: the kit's errors or the Parts' results, never a crash, the stack as high as found,
// and a view whose size and transforms stay sane.
#include "c_olkpackage.h"
#include "c_olkshortcut.h"
#include "c_teventmanager.h"
#include "c_tolkrendererworld.h"

#include <QFile>

namespace {
class C_TClassesBadInputTest : public C_TOLKRendererWorld
{
protected:
    static QString Fixture(const char* name)
    {
        QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + QLatin1String(name);
        return Run(file.readAll());
    }
};
}  // namespace

TEST_F(C_TClassesBadInputTest, EveryMemberWithDrawnArgumentsRaisesOnlyTheKitsTexts)
{
    Sprite(kLocal + 1, kScene15, 0, 0, 10, true);
    Sprite(kLocal + 2, kScene15, 20, 0, 20, false);
    Steps(2);
    C_OLKPackage package(QStringLiteral("pk-a"), QStringLiteral("Alpha"), QStringLiteral("First"));
    lua_State* L = PackageScript::State();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(OLK::Private::Type<C_OLKPackage*>::push(L, &package), 1);
    lua_setglobal(L, "fuzzPackage");
    ASSERT_EQ(Fixture("kit_errors.lua"), QString());
    ASSERT_EQ(Fixture("classes_fuzz.lua"), QString());
    const int top = lua_gettop(L);
    const int shortcuts = Alive(QStringLiteral("C_OLKShortcut"));
    ASSERT_EQ(Run("unexpected, calls = classesFuzz({"
                  " Renderer = function() return OLK.Renderer() end,"
                  " MapRendererScene = function() return OLK.Renderer():GetScene() end,"
                  " Shortcut = function() return OLK.Shortcut('Ctrl+S') end,"
                  " Input = function() return OLK.Input() end,"
                  " Package = function() return fuzzPackage end,"
                  "}, fuzzPackage, 20261228, 40)"),
              QString());
    EXPECT_EQ(Eval("unexpected"), QString());
    EXPECT_GT(Eval("calls").toInt(), 500);
    EXPECT_EQ(lua_gettop(L), top);
    // The package kept its texts.
    EXPECT_EQ(package.GetKey() + package.GetName() + package.GetDescription(), QStringLiteral("pk-aAlphaFirst"));
    // The view still lays its scenes out and finds what is there.
    ASSERT_EQ(Run("OLK.Renderer():SetSize(800, 600)"), QString());
    Steps(2);
    EXPECT_EQ(Eval("OLK.Renderer():FindNObjects(-1, 410, 300, -1, nil, -1, 0):lenght()"), QStringLiteral("2"));
    // The shortcuts the fuzz made go with their values, or at the latest with the state (a
    // shortcut stored in a field of another's instance table lives as long as that one).
    I_TPackageManager::Get()->StopPackage();
    m_main->GetEventManager()->Reset();
    EXPECT_EQ(Alive(QStringLiteral("C_OLKShortcut")), shortcuts);
}
