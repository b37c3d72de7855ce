// The seven script shape classes as scripts see them: the names each binds, the names it
// leaves out, the constructors' argument checks, values that delete nothing, the classes of
// the objects made for arriving items, and the drag of a shape.
#include "c_tshapesworld.h"
#include "c_tsynchobjectnames.h"

#include "c_olkbitmap.h"
#include "c_olkspritehybrid.h"
#include "slb.h"
#include "tinstancecounters.h"

namespace ShapesClassesTest {
// Base list from which the Sprite, Text, Spline, Linkline and Stabiline entries of kSurfaces are
// derived: names the class leaves out are removed with Without, then its own are appended. Layer
// and SpriteStream are spelled out in full. The constants here build on each other, and
// namespace-scope objects of one file are initialised in order of definition, so kMargins must
// stay above kLineLeft and both above kSurfaces.
const QStringList& kSynchObject = SynchObjectNames::kMethods;

// Keeps the order and any repeats of the input. A name in left that does not occur in names is
// ignored silently; such a slip shows up only because the resulting size no longer matches
// S_Surface::count.
QStringList Without(const QStringList& names, const QStringList& left)
{
    QStringList kept;
    for (const QString& name : names)
        if (!left.contains(name)) kept << name;
    return kept;
}

const QStringList kMargins = {"SetMargin", "SetMarginLeft", "SetMarginRight", "SetMarginTop", "SetMarginBottom",
                              "GetMarginLeft", "GetMarginRight", "GetMarginTop", "GetMarginBottom"};
// The 23 names, 14 here and 9 margins, that both Linkline and Stabiline drop from the base list;
// each entry adds the further casts and list calls it lacks. The Linkline count works out as 115
// base names, less 23 and 3 more, plus 13 of its own, which gives 102.
const QStringList kLineLeft = QStringList{"GetMemberSpriteStreams", "GetRefSpriteStreams", "ToLayer", "ToSprite",
                                          "ToText", "SetOrigin", "SetLinkTarget", "GetLinkTarget",
                                          "SetNoRotationRender", "GetNoRotationRender", "DropIt", "CenterCamera",
                                          "SetPinned", "GetPinned"} +
                              kMargins;

// One expected row of the binding test: a class and the complete set of names a script may find on
// it.
struct S_Surface
{
    // Must equal the name the class is registered under, since Bound compares against it.
    const char* className;
    QStringList names;
    // Written by hand rather than taken from names, so that an edit to the shared base list or to
    // a Without list that changes the size of a surface is noticed even before the comparison with
    // the bound names.
    int count;
};

// Each class's names as its own description lists them.
const QList<S_Surface> kSurfaces = {
    {"Layer",
     QStringList{"SetClass", "GetClass", "SetCppClass", "GetCppClass", "GetOwner", "IsCurrentUserOwner", "IsGlobal",
                 "SetMemberOf", "GetMemberOf", "MemberLongExists", "MemberBoolExists", "MemberStringExists",
                 "MemberFloatExists", "GetRefObjects", "GetMemberObjectsName", "GetMemberObjects", "GetMemberSprites",
                 "GetRefSprites", "GetMemberSplines", "GetRefSplines", "GetMemberTexts", "GetRefTexts",
                 "GetMemberSpriteStreams", "GetRefSpriteStreams", "GetMemberLongs", "GetMemberBools",
                 "GetMemberFloats", "GetMemberStrings", "GetID", "SetID", "SetEnable", "GetEnable", "SetSaveable",
                 "GetSaveable", "SetKeepOwnership", "GetKeepOwnership", "StartDrag", "RegisterEvent",
                 "UnregisterEvent", "Acquire", "Release", "ReleaseAll", "Lock", "Unlock", "SetFlag", "GetFlag",
                 "SetParent", "GetParent", "HasChildren", "GetChildren", "SetScene", "GetScene", "SetPos", "SetX",
                 "SetY", "SetZ", "GetX", "GetY", "GetZ", "SetAngle", "GetAngle", "SetZone", "GetZone", "SetScaleX",
                 "SetScaleY", "GetScaleX", "GetScaleY", "SetSize", "SetWidth", "SetHeight", "GetWidth", "GetHeight",
                 "SetBBox", "GetBBox", "FitInsideScreen", "SetFocus", "GetFocus", "SetLinkTarget", "GetLinkTarget",
                 "SetPinned", "GetPinned", "SetMove", "GetMove", "SetVisible", "GetVisible", "SetContainer",
                 "GetContainer", "SetReleaseOnTop", "GetReleaseOnTop", "SetLinkable", "GetLinkable", "SetShadow",
                 "GetShadow", "DropIt", "CenterCamera", "GetDock", "SetDock", "SetMargin", "SetMarginLeft",
                 "SetMarginRight", "SetMarginTop", "SetMarginBottom", "GetMarginLeft", "GetMarginRight",
                 "GetMarginTop", "GetMarginBottom", "SetULong32List", "GetULong32List", "ToLayer"},
     109},
    {"Sprite",
     Without(kSynchObject, {"ToLayer", "ToSpline", "ToLinkLine", "ToText", "OnCreate"}) +
         QStringList{"StartDrag", "SetFlag", "GetFlag", "FitInsideScreen", "IsInPrivateZone", "SetAlpha", "GetAlpha",
                     "SetRender3DIso", "GetRender3DIso", "SetScaleAnnotation", "GetScaleAnnotation", "SetBitmap",
                     "GetBitmap", "SetMagnetStepX", "GetMagnetStepX", "SetMagnetStepY", "GetMagnetStepY",
                     "SetBitmapID", "GetBitmapID", "SetHighlightBitmap", "GetHighlightBitmap", "AddBitmap",
                     "GetBitmapCount", "GetBitmapAt", "SetCurrentLocalBitmapIndex", "GetCurrentLocalBitmapIndex",
                     "SetCurrentBitmapIndex", "GetCurrentBitmapIndex", "SetLocalOverwriteBitmap",
                     "GetLocalOverwriteBitmap", "AutoReplace"},
     141},
    {"SpriteStream",
     QStringList{"SetClass", "GetClass", "GetOwner", "IsCurrentUserOwner", "IsGlobal", "MemberLongExists",
                 "MemberBoolExists", "MemberStringExists", "MemberFloatExists", "SetMemberOf", "GetMemberOf",
                 "GetRefObjects", "GetMemberObjectsName", "GetMemberObjects", "GetMemberSprites", "GetRefSprites",
                 "GetMemberSplines", "GetRefSplines", "GetMemberTexts", "GetRefTexts", "GetMemberLongs",
                 "GetMemberBools", "GetMemberFloats", "GetMemberStrings", "GetID", "SetID", "SetEnable", "GetEnable",
                 "SetSaveable", "GetSaveable", "SetKeepOwnership", "GetKeepOwnership", "StartDrag", "RegisterEvent",
                 "UnregisterEvent", "Acquire", "Release", "ReleaseAll", "Lock", "Unlock", "SetFlag", "GetFlag",
                 "SetZone", "GetZone", "SetParent", "GetParent", "HasChildren", "GetChildren", "SetScene", "GetScene",
                 "SetOrigin", "SetPos", "SetX", "SetY", "SetZ", "GetX", "GetY", "GetZ", "SetAngle", "GetAngle",
                 "SetScaleX", "SetScaleY", "GetScaleX", "GetScaleY", "SetSize", "SetWidth", "SetHeight", "GetWidth",
                 "GetHeight", "SetBBox", "GetBBox", "SetFocus", "GetFocus", "SetMove", "GetMove", "SetVisible",
                 "GetVisible", "SetNoScaleRender", "GetNoScaleRender", "SetNoRotationRender", "GetNoRotationRender",
                 "SetContainer", "GetContainer", "SetReleaseOnTop", "GetReleaseOnTop", "SetLinkable", "GetLinkable",
                 "SetShadow", "GetShadow", "DropIt", "CenterCamera", "GetDock", "SetDock", "SetMargin",
                 "SetMarginLeft", "SetMarginRight", "SetMarginTop", "SetMarginBottom", "GetMarginLeft",
                 "GetMarginRight", "GetMarginTop", "GetMarginBottom", "FitInsideScreen", "SetAlpha", "GetAlpha",
                 "SetStream", "GetStream", "GetStreamID", "ToSpriteStream", "SetULong32List", "GetULong32List"},
     111},
    {"Text",
     Without(kSynchObject, {"GetMemberSpriteStreams", "GetRefSpriteStreams", "ToLayer", "ToSprite", "ToSpline",
                            "ToLinkLine", "SetOrigin", "DropIt", "CenterCamera"}) +
         QStringList{"StartDrag", "SetFlag", "GetFlag", "FitInsideScreen", "SetText", "GetText", "SetFont", "GetFont",
                     "SetColor", "GetColor", "SetHighlightColor", "GetHighlightColor", "SetHAlign", "GetHAlign",
                     "SetVAlign", "GetVAlign", "SetWordWrap", "GetWordWrap", "SetUnderline", "GetUnderline",
                     "SetItalic", "GetItalic", "SetBold", "GetBold", "SetNbLine", "GetNbLine", "SetStartLine",
                     "GetStartLine", "SetRange", "MousePress", "MouseUp", "MouseDblClick", "MouseMove", "MouseWheel"},
     140},
    {"Spline",
     Without(kSynchObject, QStringList{"GetMemberSpriteStreams", "GetRefSpriteStreams", "ToLayer", "ToSprite",
                                       "ToLinkLine", "ToText", "SetOrigin", "SetLinkTarget", "GetLinkTarget",
                                       "SetNoRotationRender", "GetNoRotationRender", "DropIt", "CenterCamera",
                                       "SetPinned", "GetPinned"} +
                               kMargins) +
         QStringList{"StartDrag", "FitInsideScreen", "SetPenWidth", "GetPenWidth", "SetColor", "GetColor", "AddPoint",
                     "GetNbPoint", "GetPointIndex", "StartDraw", "EndDraw"},
     102},
    {"Linkline",
     Without(kSynchObject, kLineLeft + QStringList{"ToSpline", "SetULong32List", "GetULong32List"}) +
         QStringList{"StartDrag", "SetPenWidth", "GetPenWidth", "SetColor", "GetColor", "SetStartArrow",
                     "GetStartArrow", "SetEndArrow", "GetEndArrow", "SetArrowLength", "GetArrowLength", "SetAnchor",
                     "GetAnchor"},
     102},
    {"Stabiline",
     Without(kSynchObject, kLineLeft + QStringList{"ToSpline", "ToLinkLine", "SetULong32List", "GetULong32List"}) +
         QStringList{"StartDrag", "FitInsideScreen", "ToLine", "SetPenWidth", "GetPenWidth", "SetColor", "GetColor",
                     "SetStartPoint", "GetStartPointX", "GetStartPointY", "SetEndPoint", "GetEndPointX",
                     "GetEndPointY"},
     101},
};

class ShapesClasses : public C_TShapesWorld
{
protected:
    // Reads the names from the binding manager itself, not through a script, so the result also
    // shows names that nobody expected. A class name that is not registered gives an empty list.
    static QStringList Bound(const char* className)
    {
        QStringList names;
        OLK::Manager* manager = OLK::Manager::getInstance();
        for (const auto& [type, classInfo] : manager->classes())
            if (classInfo->getName() == className)
                for (const auto& [name, member] : classInfo->entries()) names << QString::fromUtf8(name.c_str());
        // Puts the names in a fixed order, so that callers can compare whole lists after sorting
        // their own side the same way.
        names.sort();
        return names;
    }
    // Number of C_OLKSynchObject instances created and not yet deleted, by the instance counters.
    // The absolute value may include objects from elsewhere, so compare two readings instead of
    // expecting a fixed number.
    static int Live()
    {
        return GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject")) -
               GetInstanceDeletedCount(QStringLiteral("C_OLKSynchObject"));
    }
};

TEST_F(ShapesClasses, EachClassBindsExactlyItsNames)
{
    for (const S_Surface& surface : kSurfaces) {
        QStringList expected = surface.names;
        // Checked before and after removeDuplicates, because one check alone is not enough: a
        // Layer list with one name missing and another written twice still has 109 entries here,
        // but only 108 after the repeats are gone.
        EXPECT_EQ(expected.size(), surface.count) << surface.className;
        expected.removeDuplicates();
        EXPECT_EQ(expected.size(), surface.count) << surface.className;
        expected.sort();
        // Whole-list equality fails in both directions, for a listed name that is not bound and
        // for a bound name that is not listed.
        EXPECT_EQ(Bound(surface.className), expected) << surface.className;
    }
    // Names left out read as nothing on an instance of a class without subclass.
    Make(kLocal, 0);
    // The same absence seen from a script. The name is read with a dot and not called, so a
    // missing one evaluates to nil instead of raising an error.
    const struct
    {
        const char* className;
        const char* name;
    } absent[] = {{"Layer", "SetOrigin"},        {"Layer", "OnCreate"},         {"Layer", "ToSprite"},
                  {"SpriteStream", "GetCppClass"}, {"SpriteStream", "ToSprite"}, {"Spline", "SetMarginLeft"},
                  {"Stabiline", "SetULong32List"}};
    for (const auto& row : absent)
        EXPECT_EQ(Eval(QByteArray("OLK.") + row.className + "(406008603, false)." + row.name), "nil")
            << row.className << " " << row.name;
}

TEST_F(ShapesClasses, ConstructorsTakeExactlyTwoArguments)
{
    // Taken before the refused calls, so that the last check can show that a constructor rejects a
    // wrong argument count without leaving an item behind.
    const int items = m_manager->GetItemIDs().size();
    for (const char* name : {"Layer", "Sprite", "SpriteStream", "Text", "Spline", "Linkline", "Stabiline"}) {
        // One argument too few and, below, one too many: the accepted count is exactly two, and
        // the message reports the number actually given.
        EXPECT_EQ(Error(QByteArray("OLK.") + name + "(0)"), "Error number of arguments (given 1 -> expected 2)") << name;
        EXPECT_EQ(Error(QByteArray("OLK.") + name + "(0, true, 1)"), "Error number of arguments (given 3 -> expected 2)")
            << name;
    }
    EXPECT_EQ(m_manager->GetItemIDs().size(), items);
}

TEST_F(ShapesClasses, CopiesAreEmptyAndCollectingDeletesNothing)
{
    // The table is a global, so these seven values stay reachable and the collections further down
    // cannot take them.
    ASSERT_EQ(Run("shapes = {} for _, c in ipairs({'Layer', 'Sprite', 'SpriteStream', 'Text', 'Spline', 'Linkline', "
                  "'Stabiline'}) do shapes[c] = OLK[c](0, false) end"),
              QString());
    for (const char* name : {"Layer", "Sprite", "SpriteStream", "Text", "Spline", "Linkline", "Stabiline"}) {
        const QByteArray copy = QByteArray("OLK.copy(shapes.") + name + ")";
        // Two reads and one write, as a copy has to be refused for both kinds of call.
        for (const char* call : {":GetID()", ":GetX()", ":SetVisible(true)"})
            EXPECT_EQ(Error(copy + call), "Invalid object for this method") << name << call;
    }
    // Read after the seven shapes exist, so only the objects made by the loop below add to it.
    const int live = Live();
    // Each v is unreachable as soon as its round ends. The second collectgarbage matters because
    // Lua runs finalizers in one cycle and frees the finalized values in a later one.
    ASSERT_EQ(Run("for i = 1, 50 do for c, s in pairs(shapes) do local v = OLK[c](s:GetID(), false) end end "
                  "collectgarbage() collectgarbage()"),
              QString());
    // 50 rounds over 7 classes make 350 more objects, and all must still be alive after
    // collecting. If the script values owned them, the count would fall back towards live.
    EXPECT_EQ(Live(), live + 7 * 50) << "every object stays its item's";
    // An error text instead of a number would convert to 0 and fail the comparison.
    EXPECT_EQ(Eval("shapes.Sprite:GetID()").toUInt() >= kLocal, true);
}

TEST_F(ShapesClasses, ArrivingItemsGetAnObjectOfTheirTypesClass)
{
    // Types and classes are not one to one: 5 and 7 both give a SpriteStream, so eight rows cover
    // the seven classes.
    const struct
    {
        quint8 type;
        const char* className;
    } rows[] = {{1, "Sprite"}, {5, "SpriteStream"}, {7, "SpriteStream"}, {9, "Text"},
                {10, "Layer"}, {11, "Spline"},      {12, "Stabiline"},    {13, "Linkline"}};
    quint32 id = kShared;
    for (const auto& row : rows) {
        C_TItem* item = Make(id, row.type);
        // Drops any object the item already has, so that the GetSynchObject(true) below has to
        // build one from the item's type.
        item->DeleteSynchObject();
        ASSERT_NE(item->GetSynchObject(true), nullptr) << row.className;
        // The object is also reachable as a script global named after the item's id, for instance
        // T_Item_ followed by the value of kShared for the first row.
        EXPECT_EQ(Eval("OLK.type(T_Item_" + QByteArray::number(id) + ")"), row.className);
        ++id;
    }

    // A card with a picture: its Bitmap is made beside it and is what the sprite answers.
    const quint32 r = LocalPicture(QStringLiteral("r"), 100, 100);
    // Defined before the object is built, so that the subclass exists when the item asks for it by
    // name.
    ASSERT_EQ(Run("function OLK.Sprite.Card:Kind() return 'card' end"), QString());
    C_TItem* card = Make(id, 0);
    // Type, class and resource are all set before the object is dropped and rebuilt, since the
    // rebuild is what has to pick them up.
    card->SetType(1);
    card->SetClass(QStringLiteral("Card"));
    card->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false)->SetLong(0, qint32(r), true);
    card->DeleteSynchObject();
    // Discards the events raised while the card was set up; the count at the end then covers only
    // what the rebuild raised.
    TakeEvents();
    ASSERT_NE(card->GetSynchObject(true), nullptr);
    const QByteArray global = "T_Item_" + QByteArray::number(id);
    EXPECT_EQ(Eval(global + ":Kind()"), "card");
    EXPECT_EQ(Eval("OLK.type(" + global + "Res)"), "Bitmap");
    EXPECT_EQ(Eval(global + "Res:GetID()"), QString::number(r));
    // Compares the native pointers, because two script values can wrap the same object. Equality
    // shows that GetBitmap answers with that very Bitmap, not with a second one for the same
    // resource.
    EXPECT_EQ(Eval("OLK.rawptr(" + global + ":GetBitmap()) == OLK.rawptr(" + global + "Res)"), "true");
    // Each matching event adds 1, and events of other types or items add 0. Exactly one is
    // expected, so both a lost and a doubled OnCreate fail.
    int creates = 0;
    for (const TEvent& event : TakeEvents()) creates += event.m_type == TScriptEvent::OnCreate && event.m_itemId == id;
    EXPECT_EQ(creates, 1);
}

TEST_F(ShapesClasses, AShapeStartsItsDragAtOnce)
{
    C_TItem* container = Placed(kLocal, C_TItem::TypeLayer, C_TItem::ItemSceneFirst + 15);
    Events()->SetDragContainer(0, kLocal);
    const quint32 picture = LocalPicture(QStringLiteral("dragged"), 10, 10);
    // The sprite gets a parent and a z of 4 first, so that the change to the drag container and
    // the reset of z to 0 are both visible afterwards.
    ASSERT_EQ(Run("s = OLK.Sprite(0, false) s:SetBitmap(Bitmap(" + QByteArray::number(picture) +
                  ")) TSetParent(s:GetID(), 65) s:SetZ(4) s:AutoReplace(0, 0)"),
              QString());
    C_TItem* sprite = ItemOf("s");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->GetSceneObject(), nullptr);
    // No Step follows before the checks: the drag has to take effect within the call itself.
    ASSERT_EQ(Run("s:StartDrag(0, 0, 1)"), QString());
    // Fetched again rather than kept from before the call, so the check does not depend on the
    // drag leaving the same scene object in place.
    ASSERT_NE(sprite->GetSceneObject(), nullptr);
    EXPECT_EQ(sprite->GetSceneObject()->GetParentObject(), container->GetSceneObject());
    // Starts at a value that is neither the old z of 4 nor the expected 0, so a read that delivers
    // nothing cannot pass. Index 2 of the position is z.
    float z = -1;
    sprite->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)->GetDouble(2, z);
    EXPECT_EQ(z, 0.0f);
    // StartDrag belongs to the shape classes alone, which is why the entries derived from
    // kSynchObject each append it.
    EXPECT_FALSE(Bound("SynchObject").contains("StartDrag"));
}
}  // namespace ShapesClassesTest
