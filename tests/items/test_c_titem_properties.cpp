// The table item's properties: creation, lookup and deletion, the value forms, the change
// marks of the next change record, what a local change and a remote replacement do to the
// scene object, the scene camera and the local client's identity, and the dump.
#include "c_titemworld.h"
#include "c_titemtextsprite.h"
#include "c_tprocotolservermanager.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjecttext.h"
#include "i_tserversmanager.h"
#include "tchannels.h"
#include "tconcretemanagers.h"

#include <limits>

namespace {
// The expected log and dump texts below spell this id out in decimal (3355443, and 3355444 for the
// id after it), so changing the number means changing those strings too.
constexpr quint32 kPropertiesCard = 3355443;
}

// GoogleTest builds a new fixture object for each test, so the picture id starts at 0 every time
// and is not shared between tests.
class ItemProperties : public C_TItemWorld
{
protected:
    // A Sprite under scene item 50 showing an image, with its scene object built.
    C_TItem* Sprite(quint32 id = kPropertiesCard)
    {
        // The scenes and the picture are made on first use and kept, so a test may ask for several
        // sprites, or call MakeScenes() itself beforehand.
        if (!m_manager->GetItem(50)) MakeScenes();
        if (!m_image) m_image = LocalPicture(QStringLiteral("properties_image"), 8, 4);
        C_TItem* sprite = Make(id, 1);
        sprite->SetParentID(50);
        // The parent, the position and the image id are in place before the scene object is built,
        // so the build finds them. The image id is unsigned but travels in a signed long property,
        // hence the cast.
        Floats(sprite, 1, {0, 0, 0, 0});
        Longs(sprite, 5, {qint32(m_image)});
        // An EXPECT is used because GoogleTest's ASSERT macros return without a value and so
        // cannot stand in a function that returns a pointer.
        EXPECT_TRUE(sprite->CreateSceneObject(false, false));
        return sprite;
    }
    quint32 m_image = 0;  // the 8 x 4 picture sprites show
};

// Covers who may create and delete a property, and how a global and a local property with the same
// id live side by side on one item.
TEST_F(ItemProperties, CreateFindAndDelete)
{
    // The local user is 5. The first item belongs to 7 and the second to 5, so the two halves of
    // the test differ in whether the local user owns the item.
    SetLocalUser(5, 0);
    StartPackage();
    C_TItem* other = Make(kPropertiesCard, 0, 7);
    // On an item owned by someone else a global property is refused with null, while a local one
    // with the same arguments is created and leaves no change mark.
    EXPECT_EQ(other->CreateProperty(500, I_TProperty::TLong, 2, false), nullptr);
    C_TProperty* local = other->CreateProperty(500, I_TProperty::TLong, 2, true);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->IsLocal());
    EXPECT_TRUE(other->GetChangedPropertyIDs().isEmpty());

    C_TItem* mine = Make(kPropertiesCard + 1, 0, 5);
    C_TProperty* global7 = mine->CreateProperty(7, I_TProperty::TDouble, 1, false);
    C_TProperty* local7 = mine->CreateProperty(7, I_TProperty::TDouble, 1, true);
    ASSERT_NE(global7, nullptr);
    ASSERT_NE(local7, nullptr);
    // One global and one local property may share id 7, but a second local one is refused even
    // though it asks for another value type.
    EXPECT_EQ(mine->CreateProperty(7, I_TProperty::TLong, 1, true), nullptr);
    // With both present the lookup by id answers with the global one. The id list shows 7 twice,
    // while the change list shows it once because the local property adds no mark.
    EXPECT_EQ(mine->FindProperty(7), global7);
    EXPECT_EQ(mine->GetPropertyCount(), 2);
    EXPECT_EQ(mine->GetPropertyIDs(), (QList<quint16>{7, 7}));
    EXPECT_EQ(mine->GetChangedPropertyIDs(), QList<quint16>{7});

    // Reading the log also empties it, so this call drops the lines of the setup and the next
    // comparison sees the output of the failed deletion alone.
    Log();
    EXPECT_FALSE(mine->DeleteProperty(33));
    EXPECT_EQ(Log(), QStringList{"ERROR C_TItem::DeleteProperty() > property name=ID#33 cannot be delete for item id=3355444"});
    // The failed deletion still leaves a mark: 33 joins the changed ids although the item never
    // had that property.
    EXPECT_EQ(mine->GetChangedPropertyIDs(), (QList<quint16>{7, 33}));
    // Deleting by id takes the global property first. The local one then becomes visible to
    // FindProperty, and a second call with the same id removes it.
    EXPECT_TRUE(mine->DeleteProperty(7));
    EXPECT_EQ(mine->FindProperty(7), local7);
    EXPECT_TRUE(mine->DeleteProperty(7));
    EXPECT_EQ(mine->GetPropertyCount(), 0);
    // Unlike the deletion of a missing property above, a refusal for lack of rights is silent,
    // which the empty log on the next line confirms.
    EXPECT_FALSE(other->DeleteProperty(500)) << "not writable";
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ItemProperties, ValueFormsAndChangeMarks)
{
    C_TItem* item = Make(kPropertiesCard);
    Log();
    QString text;
    // Access to a missing property fails without creating it, and the logged line names the method
    // that was called, so set and get give two different lines.
    EXPECT_FALSE(item->SetPropertyValue(9, 0, qint32(1)));
    EXPECT_FALSE(item->GetPropertyValue(9, 0, text));
    EXPECT_EQ(Log(), (QStringList{"ERROR C_TItem::SetPropertyValue() property 9 does not exist on item 3355443",
                                  "ERROR C_TItem::GetPropertyValue() property 9 does not exist on item 3355443"}));
    // Two states have to be reset. SetModified(false) clears the item's modified state, and
    // writing a change record clears the list of changed ids. Creating property 40 marks it again,
    // hence the second round before the real check.
    item->SetModified(false);
    item->SerializeChangeRecord();
    Texts(item, 40, {"x"});
    item->SerializeChangeRecord();
    item->SetModified(false);
    EXPECT_TRUE(item->SetPropertyValue(40, 0, QStringLiteral("y")));
    EXPECT_TRUE(item->IsModified());
    EXPECT_EQ(item->GetChangedPropertyIDs(), QList<quint16>{40});
    EXPECT_TRUE(item->GetPropertyValue(40, 0, text));
    EXPECT_EQ(text, "y");

    float f = 0;
    bool b = false;
    qint32 l = 0;
    Floats(item, 41, {1.5f});
    C_TProperty* flag = item->CreateProperty(42, I_TProperty::TBool, 1, false);
    Longs(item, 43, {3});
    EXPECT_TRUE(item->SetPropertyValue(41, 0, 2.5f));
    EXPECT_TRUE(item->SetPropertyValue(42, 0, true));
    EXPECT_TRUE(item->SetPropertyValue(43, 0, qint32(4), true));
    EXPECT_TRUE(item->GetPropertyValue(41, 0, f));
    EXPECT_TRUE(item->GetPropertyValue(42, 0, b));
    EXPECT_TRUE(item->GetPropertyValue(43, 0, l));
    // 2.5 has an exact binary form, so the float that comes back can be compared with plain
    // equality.
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b);
    EXPECT_EQ(l, 4);
    EXPECT_NE(flag, nullptr);

    // A local property marks nothing.
    item->SerializeChangeRecord();
    // Both resets are repeated because the global properties 41 to 43 have just been created and
    // written. Without them the two checks for a local property would meet old marks.
    item->SetModified(false);
    Texts(item, 60, {"a"}, true);
    EXPECT_TRUE(item->SetPropertyValue(60, 0, QStringLiteral("b")));
    EXPECT_FALSE(item->IsModified());
    EXPECT_TRUE(item->GetChangedPropertyIDs().isEmpty());
}

// Property 4 holds a resource type, and writing it changes the type of the item itself: value 2
// turns the item into type 9.
TEST_F(ItemProperties, ResourceTypeSetsTheItemType)
{
    C_TItem* item = Make(kPropertiesCard);
    C_TProperty* type = item->CreateProperty(4, I_TProperty::TLong, 1, false);
    ASSERT_TRUE(type->SetLong(0, 2));
    EXPECT_EQ(item->GetType(), 9);
    // A local write of 3 is refused and the item type stays at 9 from the write before.
    EXPECT_FALSE(type->SetLong(0, 3));
    EXPECT_EQ(item->GetType(), 9);

    // Remote replacements: 2 gives a Text, 5 changes nothing.
    C_TItem* remote = Make(kPropertiesCard + 1);
    // The bytes are two 16-bit words followed by the value as a little-endian 32-bit number, here
    // 5. The data is accepted, so SetData returns true, yet the item type stays 0.
    ASSERT_TRUE(remote->SetData(4, QByteArray::fromHex("0100010005000000")));
    EXPECT_EQ(remote->GetType(), 0);
    ASSERT_TRUE(remote->SetData(4, QByteArray::fromHex("0100010002000000")));
    EXPECT_EQ(remote->GetType(), 9);
}

// The same position property acts in two ways: a local SetDouble places the object immediately,
// whereas replaced data, as it arrives from a remote client, starts a move and a turn.
TEST_F(ItemProperties, PositionLocallyAtOnceRemotelyAnimated)
{
    C_TItem* sprite = Sprite();
    C_TSceneObject* object = sprite->GetSceneObject();
    ASSERT_NE(object, nullptr);
    C_TProperty* position = sprite->FindProperty(1);
    // The four values are x, y, z and angle, written one at a time. The z value loses its fraction
    // on the way to the object: 3.7 becomes 3.
    for (int i = 0; i < 4; ++i) position->SetDouble(i, QList<float>{10, 20, 3.7f, 45}[i]);
    EXPECT_EQ(object->GetPos(), QPointF(10, 20));
    EXPECT_EQ(object->GetZ(), 3);
    EXPECT_EQ(object->GetAngle(), 45);
    EXPECT_EQ(object->GetMoveDuration(), 0) << "placed at once";

    // This item is a stack object that merely produces property bytes in the right form. Passing
    // them to SetData stands for a change received from elsewhere.
    C_TItem source(m_manager, kPropertiesCard + 9);
    Floats(&source, 1, {30, 40, 2.2f, 90});
    ASSERT_TRUE(sprite->SetData(1, source.GetData(1)));
    // The target and the current position are checked separately: the object is heading for (30,
    // 40) but still stands at (10, 20). The z value has no animation and is already 2, cut from
    // 2.2.
    EXPECT_EQ(object->GetMoveTarget(), QPointF(30, 40));
    EXPECT_EQ(object->GetMoveDuration(), 60);
    EXPECT_EQ(object->GetPos(), QPointF(10, 20)) << "the move is under way";
    EXPECT_EQ(object->GetZ(), 2);
    EXPECT_EQ(object->GetRotationTarget(), 90);
    EXPECT_EQ(object->GetAngle(), 45) << "the turn is under way";

    // Dock replaced: the line, then the dock.
    Log();
    C_TItem dock(m_manager, kPropertiesCard + 10);
    Longs(&dock, 2, {4});
    ASSERT_TRUE(sprite->SetData(2, dock.GetData(2)));
    EXPECT_EQ(Log(), QStringList{"LOG3 OnPropertyChanged PROPERTY_POSITION_DOCK on item 3355443"});
    EXPECT_EQ(object->GetDock(), 4);

    // A z of NaN or beyond the i32 range is no undefined cast.
    position = sprite->FindProperty(1);
    position->SetDouble(2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(object->GetZ(), 0);
    // A float outside the range of the target integer has no defined conversion in C++, so the
    // value must be limited first: 1e20 ends at the largest qint32, and NaN above ends at 0.
    position->SetDouble(2, 1e20f);
    EXPECT_EQ(object->GetZ(), std::numeric_limits<qint32>::max());
}

// An image property accepts a change call but does not keep an id that names another kind of
// resource. A font serves as the wrong kind here.
TEST_F(ItemProperties, ImageResourcesMustBeImages)
{
    C_TItem* sprite = Sprite();
    const quint32 font = Font(QStringLiteral("Sans"), QStringLiteral("Liberation Sans"));
    Log();
    C_TProperty* values = sprite->FindProperty(5);
    // SetLong reports true even though the new id is rejected. The refusal shows in the warning
    // and in the value read back, so a caller cannot rely on the return value.
    EXPECT_TRUE(values->SetLong(0, qint32(font)));
    // The list is searched for a whole line, so the two spaces before the > are part of the
    // expected text. The highlight warning below has one.
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ChangeProperty()  > invalid resource type (!bitmap) for item ID = 3355443"));
    qint32 id = 0;
    values->GetLong(0, id);
    EXPECT_EQ(id, qint32(m_image)) << "the old id is kept";

    // The highlight image: 0 and a non-image are refused.
    Longs(sprite, 11, {0});
    EXPECT_TRUE(sprite->FindProperty(11)->SetLong(0, qint32(font)));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ChangeProperty() > invalid highlight resource type (!bitmap) for item ID = 3355443"));
    C_TItem remote(m_manager, kPropertiesCard + 9);
    // The replaced data goes through OnPropertyChanged, not ChangeProperty, so the warning carries
    // another method name. The first of the two ids is 0, and that is the one it reports.
    Longs(&remote, 11, {0, 1});
    sprite->SetData(11, remote.GetData(11));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::OnPropertyChanged() > invalid highlight resource ID = 0 for item ID = 3355443"));
}

// Checks that each text property reaches the sprite inside the scene object, first through the
// initial build and then through later changes.
TEST_F(ItemProperties, TextAlignmentWrapAndStyle)
{
    MakeScenes();
    Font(QStringLiteral("Sans"), QStringLiteral("Liberation Sans"));
    C_TItem* text = Make(kPropertiesCard, 9);
    text->SetParentID(50);
    Floats(text, 1, {0, 0, 0, 0});
    Texts(text, 5, {"hello"});
    Texts(text, 15, {"Sans"});
    // Text, font name and position are set before the object is built, so the first GetText()
    // below tests what the build takes over, not a later update.
    ASSERT_TRUE(text->CreateSceneObject(false, false));
    auto* object = dynamic_cast<C_TSceneObjectText*>(text->GetSceneObject());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetText(), "hello");
    C_TItemTextSprite* sprite = object->GetTextSprite();
    struct Row
    {
        qint32 h, v;
        int flags;
    };
    // The expected flags join one bit for the horizontal value with one for the vertical: 3 gives
    // 0x08 and 2 gives 0x40, together 0x48. A value outside the known ones adds no bit, so {7, 1}
    // leaves 0x80 and {2, 9} leaves 0x2.
    const Row rows[] = {{3, 2, 0x48}, {7, 1, 0x80}, {0, 0, 0x21}, {1, 1, 0x84}, {2, 9, 0x2}};
    C_TProperty* align = Longs(text, 18, {1, 1});
    // Neighbouring rows differ in both columns, and the first row differs from the starting {1,
    // 1}, so both SetLong calls are real changes in each pass.
    for (const Row& row : rows) {
        align->SetLong(0, row.h);
        align->SetLong(1, row.v);
        EXPECT_EQ(sprite->GetAlignmentFlags(), row.flags) << row.h << "," << row.v;
    }
    // The property is created with 0 and then set to 1, so the sprite has to follow a change made
    // after the object was built. The mask leaves other text flags out of the comparison.
    Longs(text, 23, {0})->SetLong(0, 1);
    EXPECT_EQ(sprite->GetTextFlags() & C_TItemTextSprite::kWordWrap, C_TItemTextSprite::kWordWrap);
    Longs(text, 39, {0})->SetLong(0, 1);
    EXPECT_TRUE(sprite->IsBold());
    text->FindProperty(5)->SetString(0, "bye");
    EXPECT_EQ(object->GetText(), "bye");
    // A font property naming an image is refused, the old name kept.
    LocalPicture(QStringLiteral("Pic"), 2, 2);
    Log();
    // As with images, the setter returns true although the name is refused, and the old font name
    // is what a later read returns.
    EXPECT_TRUE(text->FindProperty(15)->SetString(0, "Pic"));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ResSceneObject() > invalid resource type (!font) for item ID = 3355443"));
    QString font;
    text->FindProperty(15)->GetString(0, font);
    EXPECT_EQ(font, "Sans");
}

// A scene item has no sprite to move: its position, size and switches act on the scene and its
// camera. Item 52 belongs to Scene(2), that is, the id less 50.
TEST_F(ItemProperties, SceneItemsDriveTheirCamera)
{
    MakeScenes();
    C_TItem* scene = m_manager->GetTableItem(52);
    C_TCamera* camera = Scene(2)->GetCamera();
    // The values used here are x at index 0, the scale at index 2 and the angle at index 3. The
    // scale starts at 1 and the others at 0.
    C_TProperty* position = Floats(scene, 1, {0, 0, 1, 0, 0});
    position->SetDouble(2, 0.5f);  // the camera zooms out to 1/40 and in to 1
    EXPECT_DOUBLE_EQ(camera->GetScale(), 0.5);
    position->SetDouble(0, 30);
    EXPECT_EQ(camera->GetPosition().x(), 30);
    position->SetDouble(3, 90);
    EXPECT_EQ(camera->GetAngle(), 90);
    // Changing the width alone also brings the height along: the scene ends at 800 by 480 although
    // index 1 was never written by itself.
    Floats(scene, 8, {640.7f, 480})->SetDouble(0, 800.9f);
    EXPECT_EQ(Scene(2)->GetWorldWidth(), 800);
    EXPECT_EQ(Scene(2)->GetWorldHeight(), 480);
    // One switch governs both scroll directions. Setting it back to false must restore them, which
    // is why both states are checked.
    C_TProperty* fixed = scene->CreateProperty(27, I_TProperty::TBool, 1, false);
    fixed->SetBool(0, true);
    EXPECT_FALSE(camera->IsScrollXAllowed());
    EXPECT_FALSE(camera->IsScrollYAllowed());
    fixed->SetBool(0, false);
    EXPECT_TRUE(camera->IsScrollXAllowed());
    EXPECT_TRUE(camera->IsScrollYAllowed());
    C_TProperty* visible = scene->CreateProperty(24, I_TProperty::TBool, 1, false);
    // Going through true first makes the following false a real change, whatever value a new
    // property starts with. Hiding the scene also makes it inactive.
    visible->SetBool(0, true);
    visible->SetBool(0, false);
    EXPECT_FALSE(Scene(2)->GetVisible());
    EXPECT_FALSE(Scene(2)->GetActive());
}

// World sizes are floats in the property but integers in the scene, so the conversion must give a
// defined result for each float, including those that no integer can represent.
TEST_F(ItemProperties, SceneSizesBecomeIntegersWithoutUndefinedCasts)
{
    MakeScenes();
    constexpr int kMax = std::numeric_limits<qint32>::max();
    constexpr int kMin = std::numeric_limits<qint32>::min();
    // Ordinary values are cut towards zero (640.7 gives 640, -3.9 gives -3), NaN gives 0, and
    // values beyond the range stop at its nearer end.
    const struct
    {
        const char* what;
        float value;
        int size;
    } rows[] = {
        {"a decimal", 640.7f, 640},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
        {"1e20", 1e20f, kMax},
        {"-1e20", -1e20f, kMin},
        {"minus infinity", -std::numeric_limits<float>::infinity(), kMin},
        {"a negative decimal", -3.9f, -3},
    };
    // Three items at a distance from each other, matching scenes 0, 7 and 15, show that the size
    // reaches the scene of its own item.
    for (quint32 id : {50u, 57u, 65u}) {
        C_TItem* scene = m_manager->GetTableItem(id);
        C_TScene* shown = Scene(int(id - 50));
        C_TProperty* size = Floats(scene, 8, {1, 1});
        for (const auto& row : rows) {
            size->SetDouble(0, row.value);
            size->SetDouble(1, row.value);
            EXPECT_EQ(shown->GetWorldWidth(), row.size) << "item " << id << ", " << row.what;
            EXPECT_EQ(shown->GetWorldHeight(), row.size) << "item " << id << ", " << row.what;
        }
    }
}

// Properties 65, 66 and 67 of a user item set the listening zones, the speaking zones and the
// webcam of the local client, but only if the item is that of the local seat.
TEST_F(ItemProperties, OnlyTheLocalSeatSpeaksForTheLocalClient)
{
    // The local seat is 1, so item 101 speaks for this client and item 102 belongs to another
    // seat.
    SetLocalUser(5, 1);
    C_TProcotolServerManager* servers = ConcreteServersManager();
    // The zones are read back from the audio channel's record.
    servers->SetServerConfig(TChannel::kAudio, QStringLiteral("127.0.0.1"), {1});
    ASSERT_TRUE(servers->ConnectAll(true));
    // The user items of seats 1 and 2, as the package's start made them, with their
    // properties (the session items carry 65 to 67 from their creation).
    C_TItem* mine = m_manager->GetTableItem(101);
    C_TItem* other = m_manager->GetTableItem(102);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    // Uses the property the session item already has and creates it otherwise. The zone properties
    // start as {1, 0, 0, 0} and the webcam property holds one value, 0.
    const auto property = [](C_TItem* item, quint16 id) {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = Longs(item, id, id == 67 ? QList<qint32>{0} : QList<qint32>{1, 0, 0, 0});
        return p;
    };
    ASSERT_NE(property(mine, 66), nullptr);
    property(mine, 66)->SetLong(2, 7);
    // The four values are packed one per byte, the first lowest: 1 at index 0 and 7 at index 2
    // make 1 + (7 << 16) = 0x70001.
    EXPECT_EQ(servers->GetSpeakingZones(), 0x70001u);
    property(other, 66)->SetLong(2, 9);
    EXPECT_EQ(servers->GetSpeakingZones(), 0x70001u) << "another seat's item leaves the local zones alone";
    property(mine, 65)->SetLong(1, 3);
    // Packed in the same way, 1 at index 0 and 3 at index 1 make 0x301.
    EXPECT_EQ(servers->GetListeningZones(), 0x301u);
    // The other seat writes first, while the local webcam id is still 0, so an id of 44 leaking
    // through would be seen.
    property(other, 67)->SetLong(0, 44);
    EXPECT_EQ(servers->GetWebcamID(), 0);
    property(mine, 67)->SetLong(0, 42);
    EXPECT_EQ(servers->GetWebcamID(), 42);
}

// The property texts are taken from each property's own Dump, so this test fixes the frame around
// them: header, indentation, local or global label, and line breaks.
TEST_F(ItemProperties, Dump)
{
    C_TItem empty(m_manager, kPropertiesCard + 1);
    QString text;
    empty.Dump(text, 0);
    EXPECT_EQ(text, " ID=3355444     checkCode=0x0");

    C_TItem item(m_manager, kPropertiesCard);
    Longs(&item, 7, {3});
    // Property 9 is created after 7 but appears before it in the dump, because local properties
    // are listed ahead of the global ones.
    Longs(&item, 9, {4}, true);
    Longs(&item, 10, {5});
    QString all;
    item.Dump(all, 0);
    QString p9, p7, p10;
    item.FindProperty(9)->Dump(p9);
    item.FindProperty(7)->Dump(p7);
    item.FindProperty(10)->Dump(p10);
    EXPECT_EQ(all, " ID=3355443     checkCode=0x0\r\n    property local " + p9 + "\r\n    property global " + p7
                       + "\r\n    property global " + p10);
    QString one;
    // The second argument picks a single property by id, while 0, as used above, lists them all.
    // The header line is written in both cases.
    item.Dump(one, 10);
    EXPECT_EQ(one, " ID=3355443     checkCode=0x0\r\n    property global " + p10);
}
