// "Package" and the pointer lists: a package is read-only for scripts, a reference kept after
// native code deleted the package raises instead of reading freed memory, and a list element
// whose object is gone reads as nil while the sizes still count it.
#include "c_olkpackage.h"
#include "c_olkpackagelist.h"
#include "c_olksynchobjecthybrid.h"
#include "c_olksynchobjecthybridlist.h"
#include "c_tvaluestestnatives.h"

#include <gtest/gtest.h>

namespace {
// Natives of these cases: a package and a synchronised object made on the heap, which the case
// deletes while the script still holds them, and the lists that hold them.
C_OLKPackage* s_doomed = nullptr;
C_OLKSynchObjectHybrid* s_doomedObject = nullptr;
C_OLKPackageList s_doomedPackages;
C_OLKSynchObjectHybridList s_doomedObjects;

C_OLKPackage* Doomed()
{
    return s_doomed;
}
C_OLKPackageList DoomedPackages()
{
    return s_doomedPackages;
}
C_OLKSynchObjectHybridList DoomedObjects()
{
    return s_doomedObjects;
}

class C_TPackageHarness : public C_TValuesHarness
{
public:
    C_TPackageHarness()
    {
        OLK::setFunction("Values::Doomed", &Doomed);
        OLK::setFunction("Values::DoomedPackages", &DoomedPackages);
        OLK::setFunction("Values::DoomedObjects", &DoomedObjects);
    }
    ~C_TPackageHarness()
    {
        Close();
        s_doomedPackages.clear();
        s_doomedObjects.clear();
        delete s_doomed;
        delete s_doomedObject;
        s_doomed = nullptr;
        s_doomedObject = nullptr;
    }
};
}  // namespace

TEST(Package, ReadsItsTextsAndIgnoresTheSetters)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run("p = OLK.Values.PackageA()"), QString());
    RunValueCases(harness, {
                               {"", "p:GetKey() .. '|' .. p.Name .. '|' .. p:GetDescription()", "pk-a|Alpha|First"},
                               {"p:SetName('x'); p.Key = 'y'; p:SetDescription(5)", "p:GetKey() .. '|' .. p:GetName() .. '|' .. p.Description",
                                "pk-a|Alpha|First"},
                               {"b = OLK.Values.PackageB()", "b:GetKey() .. '|' .. b:GetName() .. '|' .. b:GetDescription() .. '|'", "pk-b|Beta||"},
                               {"", "caught(function() p:SetName() end)", "Error number of arguments (given 0 -> expected 1)"},
                               {"", "caught(function() return OLK.copy(p):GetKey() end)", "Invalid object for this method"},
                               {"", "caught(function() return OLK.Package() end)",
                                "ClassInfo 'Package' is abstract ( or doesn't have a constructor ) "},
                           });
    // Every value type given to the setters changes nothing.
    for (const char* value : {"nil", "true", "false", "0", "-1.5", "'x'", "{}", "print", "OLK.Color(1, 2, 3, 4)", "p", "('\\xff'):rep(9)"}) {
        ASSERT_EQ(harness.Run(QByteArray("p:SetName(") + value + "); p:SetKey(" + value + "); p:SetDescription(" + value + ")"), QString())
            << value;
        EXPECT_TRUE(harness.Holds("p:GetKey() == 'pk-a' and p:GetName() == 'Alpha' and p:GetDescription() == 'First'")) << value;
    }
    EXPECT_EQ(lua_gettop(harness.L()), 0);
}

TEST(Package, ListsOfPackagesHoldTheSameObjects)
{
    C_TValuesHarness harness;
    ValuesTest::NativePackages() = QList<C_OLKPackage*>{&ValuesTest::PackageA(), &ValuesTest::PackageB()};
    ASSERT_EQ(harness.Run("l1 = OLK.Values.Packages(); l2 = OLK.Values.Packages()"), QString());
    RunValueCases(harness, {
                               {"", "l2:contains(l1[1])", "true"},
                               {"", "OLK.rawptr(l1[2]) == OLK.rawptr(l2[2])", "true"},
                               {"", "l1[3]", "nil"},
                               {"", "caught(function() return OLK.Package.GetKey(l1[3]) end)", "Invalid object for this method"},
                               {"l1[1] = 5", "l1[1]", "nil"},
                               {"", "l2[1]:GetKey()", "pk-a"},
                           });
    ValuesTest::NativePackages().clear();
}

// A reference kept after the package's owner deleted it.
TEST(Package, ADeletedPackageRaisesAndLeavesItsListElementsNil)
{
    C_TPackageHarness harness;
    s_doomed = new C_OLKPackage(QStringLiteral("pk-gone"), QStringLiteral("Gone"), QStringLiteral("Soon"));
    s_doomedPackages = QList<C_OLKPackage*>{s_doomed, &ValuesTest::PackageB()};
    ASSERT_EQ(harness.Run("p = OLK.Values.Doomed(); l2 = OLK.Values.DoomedPackages(); l3 = OLK.Values.DoomedPackages();"
                          " l3:append(OLK.Values.Doomed())"),
              QString());
    ASSERT_TRUE(harness.Holds("p:GetKey() == 'pk-gone' and l2[1]:GetName() == 'Gone'"));
    delete s_doomed;
    s_doomed = nullptr;
    RunValueCases(harness, {
                               {"", "caught(function() return p:GetKey() end)", "Invalid object for this method"},
                               {"", "l2[1]", "nil"},
                               {"", "l2:at(0)", "nil"},
                               {"", "l2:size() .. l2:length()", "22"},
                               {"", "l2[2]:GetKey()", "pk-b"},
                               // The stored pointer still counts for "contains".
                               {"", "l2:contains(l2[2])", "true"},
                               // Appended by the script, then gone: nil at every read.
                               {"", "l3[3]", "nil"},
                               {"", "l3:takelast()", "nil"},
                               {"", "l3:takefirst()", "nil"},
                               {"", "l3:size()", "1"},
                           });
    EXPECT_EQ(lua_gettop(harness.L()), 0);
}

// The same for the list of synchronised objects, which "FindNObjects" and "GetChildren" give.
TEST(Package, ADeletedSynchObjectReadsAsNilInItsList)
{
    C_TPackageHarness harness;
    s_doomedObject = new C_OLKSynchObjectHybrid;
    s_doomedObjects = QList<C_OLKSynchObject*>{s_doomedObject, &ValuesTest::SynchA()};
    ASSERT_EQ(harness.Run("l = OLK.Values.DoomedObjects(); k = OLK.SynchObjectList(); k:append(l[1]); k:append(l[2])"), QString());
    ASSERT_TRUE(harness.Holds("OLK.rawptr(l[1]) == OLK.rawptr(k:at(0))"));
    delete s_doomedObject;
    s_doomedObject = nullptr;
    RunValueCases(harness, {
                               {"", "l[1]", "nil"},
                               {"", "l:at(0)", "nil"},
                               {"", "l:lenght() .. l:size()", "22"},
                               {"", "OLK.rawptr(l[2]) == OLK.rawptr(OLK.Values.SynchA())", "true"},
                               {"", "k:takefirst()", "nil"},
                               {"", "k:size()", "1"},
                               {"", "OLK.rawptr(k:takelast()) == OLK.rawptr(OLK.Values.SynchA())", "true"},
                           });
    // A list copied after the delete keeps the dead element's token.
    ASSERT_EQ(harness.Run("m = OLK.copy(l)"), QString());
    EXPECT_TRUE(harness.Holds("m[1] == nil and m:size() == 2"));
    EXPECT_EQ(lua_gettop(harness.L()), 0);
}
