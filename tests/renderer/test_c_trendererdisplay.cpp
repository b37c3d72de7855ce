// The renderer display: screen size, hit tests across scenes, the pointer tools and the
// renders to pixmaps, through the real view, scenes, objects and sprites.
#include "c_trendererworld.h"

#include "../synch/c_tfakechannelslot.h"

#include "c_tcamera.h"
#include "c_tinputprobe.h"
#include "c_tproperty.h"
#include "c_titemsprite.h"
#include "c_titembitmapsprite.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectimage.h"
#include "c_tsceneobjectlinkline.h"
#include "i_tproperty.h"
#include "s_tforceacquire.h"
#include "tchannels.h"
#include "tloglevellines.h"

#include <QRegularExpression>

#include <QPainter>

#include <limits>

namespace renderer_display_test {

// Tests build items under a scene item, run steps so that the display takes them in, then place
// the pointer and step again. Scene positions are measured from the middle of the 800 x 600
// widget, and an object is centred on its position: a 100 x 100 layer at (0, 0) covers widget x
// 350 to 450 and y 250 to 350.
class C_TDisplayTest : public C_TRendererWorld
{
protected:
    // In these tests the item that holds a scene has the scene's index plus 50 as its id: 52 for
    // scene 2, 64 for scene 14, 65 for scene 15.
    static constexpr int kTable = 2;

    void SetUp() override
    {
        // The base goes first, since m_main is used right after it. Unplugged mode then gives the
        // offline behaviour that the acquire test depends on.
        C_TRendererWorld::SetUp();
        m_main->SetUnpluggedMode(true);
    }
    // Writes a list of numbers into a property, creating it if the item has none. An existing
    // property is resized to the list, so the indices written below are valid and no old values
    // remain behind them.
    static void SetFloats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), true);
        // ASSERT_NE leaves this helper only; the calling test runs on with the property unset.
        ASSERT_NE(p, nullptr);
        p->Resize(quint16(values.size()));
        for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
    }
    // A layer item of w x h at (x, y, z) under a parent item, with its scene object.
    C_TItem* Layer(quint32 id, quint32 parent, float x, float y, float z, int w = 100, int h = 100)
    {
        // Parent and position are set before CreateSceneObject(), so the object is made from an
        // item that already has its place. The position of a nested layer is relative to its
        // parent.
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        item->SetParentID(parent);
        SetFloats(item, I_TProperty::PROPERTY_POSITION_VALUE, {x, y, z, 0});
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        C_TSceneObject* object = item->GetSceneObject();
        // EXPECT with a null check, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_NE(object, nullptr);
        if (object) object->SetSize(w, h);
        return item;
    }
    static void ShowScene(int index)
    {
        // Active and visible are separate flags, and hit tests skip a scene that is not active.
        Scene(index)->SetActive(true);
        Scene(index)->SetVisible(true);
    }
    // The first pointer at a widget point; pressed with one transition for a click.
    static void Pointer(int x, int y, bool click = false)
    {
        // Only the slot's fields change here; the display reacts at the next Step(). Without the
        // click flag the pointer merely hovers.
        S_TPointerSlot* slot = &C_TInputProbe::Slot(0);
        slot->m_x = x;
        slot->m_y = y;
        slot->m_pressed = click;
        slot->m_transitions = click ? 1 : 0;
    }
    static QColor ColorOf(C_TItem* item) { return item->GetSceneObject()->GetColor(); }

    // An opaque picture of w x h at (x, y) in scene 2, through the item's resource.
    C_TItem* Picture(quint32 id, float x, float y, int w, int h, const QColor& fill, quint32 parent = 52)
    {
        // The qualified name is needed because this method hides the base's Picture(), which turns
        // an image into a resource and returns its id.
        const quint32 picture = C_TRendererWorld::Picture(Solid(w, h, fill));
        C_TItem* item = MakeItem(id, C_TItem::TypeSprite);
        item->SetParentID(parent);
        SetFloats(item, I_TProperty::PROPERTY_POSITION_VALUE, {x, y, 1, 0});
        SetFloats(item, I_TProperty::PROPERTY_SIZE_VALUE, {float(w), float(h)});
        C_TProperty* resource = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, true);
        EXPECT_NE(resource, nullptr);
        // The resource id is stored before the scene object is created, and the cast below
        // confirms that a picture object came out of it.
        if (resource) resource->SetLong(0, qint32(picture), true);
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        EXPECT_NE(dynamic_cast<C_TSceneObjectImage*>(item->GetSceneObject()), nullptr);
        return item;
    }
    // The same picture as a bare object of the table scene, which owns it.
    C_TSceneObjectImage* BarePicture(float x, float y, int w, int h, const QColor& fill)
    {
        const quint32 picture = C_TRendererWorld::Picture(Solid(w, h, fill));
        auto* image = new C_TSceneObjectImage(Scene(kTable), nullptr);
        EXPECT_TRUE(image->Init(Texture(picture), Mask(picture), w, h));
        image->MoveTo(x, y);
        image->SetZValue(1);
        return image;
    }
    // A link line in scene 2 between two 100 x 100 layers at (0, 0) and (300, 0), fed the
    // two shapes: it runs (50, 0)-(250, 0), through widget (450, 300)-(650, 300).
    C_TItem* LinkLine()
    {
        C_TItem* from = Layer(m_next++, 52, 0, 0, 1);
        C_TItem* to = Layer(m_next++, 52, 300, 0, 1);
        C_TItem* line = MakeItem(m_next++, C_TItem::TypeLinkline);
        // The line is a child of the layer it starts from; the layer at the other end is given to
        // the scene object as its target.
        line->SetParentID(from->GetID());
        SetFloats(line, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 1, 0});
        EXPECT_TRUE(line->CreateSceneObject(false, false));
        auto* link = dynamic_cast<C_TSceneObjectLinkLine*>(line->GetSceneObject());
        EXPECT_NE(link, nullptr);
        if (!link) return line;
        link->SetTarget(to->GetSceneObject());
        const QPolygonF square(QRectF(-50, -50, 100, 100));
        // Both squares reach 50 units from their centres at x = 0 and x = 300, which is why the
        // visible line runs from 0 + 50 to 300 - 50.
        if (C_TItemLinkLineSprite* sprite = link->GetLinkLineSprite()) {
            sprite->SetSourceShape(QPointF(0, 0), square);
            sprite->SetTargetShape(QPointF(300, 0), square.translated(300, 0));
        }
        // Cyan is the colour that the delete-link tests expect back once the orange goes.
        link->SetColorRGBA(0, 255, 255, 255);
        return line;
    }
    QString Tile(const QColor& fill)
    {
        // The path is fixed, so a second tile replaces the first. PNG is lossless, which keeps the
        // fill colour exact for the pixel checks.
        const QString path = TestSupport::HomeDir() + QStringLiteral("/tile.png");
        EXPECT_TRUE(Solid(64, 64, fill).save(path));
        return path;
    }

    // Post-incremented at each use, so every item made in a test gets an id of its own.
    quint32 m_next = C_TItem::ItemUserDefined + 100;
};

// A plain TEST, because the limiter is static and needs no world around it.
TEST(C_TDisplayLimits, ExportSizesAreDividedDownToTheLimits)
{
    struct S_TCase
    {
        int width, height, limitedWidth, limitedHeight;
    };
    // Both sides are divided by the same whole number and truncated: 40000 x 10000 by 3 gives
    // 13333 x 3333. 32769 / 2 is still just over 16384, so 3 is used, and the side of 1 becomes 0.
    // 100000 stops at a sixth, 16666, so a caller cannot count on 16384 as the upper bound, nor on
    // a side above zero.
    const S_TCase cases[] = {
        {40000, 10000, 13333, 3333}, {20000, 1000, 10000, 500}, {16384, 16384, 16384, 16384},
        {32769, 1, 10923, 0},         {300, 300, 300, 300},      {100000, 100000, 16666, 16666},
    };
    for (const S_TCase& c : cases) {
        // Copies, because LimitExportSize() changes its arguments in place.
        int w = c.width;
        int h = c.height;
        C_TRendererDisplay::LimitExportSize(w, h);
        EXPECT_EQ(QSize(w, h), QSize(c.limitedWidth, c.limitedHeight)) << c.width << "x" << c.height;
    }
}

TEST_F(C_TDisplayTest, ScreenSizeIsPublishedOncePerChange)
{
    // Discards what was logged so far, so that the list checked below holds only the lines from
    // these steps.
    TestLogLines::TakeLevelAndText();
    Step();
    // Nothing changed since the first step, so this one must not log the size again; the exact
    // two-line list below would show it.
    Step();
    Widget()->resize(1280, 800);
    Pump();
    Step();
    // The flag holds for the one step that takes over the new size and is cleared by the next.
    EXPECT_TRUE(Display()->IsScreenSizeChanged());
    Step();
    EXPECT_FALSE(Display()->IsScreenSizeChanged());
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(lines.filter(QStringLiteral("Screen size ")),
              QStringList({QStringLiteral("LOG1 Screen size 800 600"), QStringLiteral("LOG1 Screen size 1280 800")}));
    // The size is also written to the renderer view item, width at index 0 and height at index 1,
    // and has to agree with the display's own value.
    C_TItem* view = m_manager->GetTableItem(C_TItemManager::kRendererViewItem);
    ASSERT_NE(view, nullptr);
    qint32 width = 0;
    qint32 height = 0;
    C_TProperty* size = view->FindProperty(I_TProperty::PROPERTY_RENDERERVIEW_SIZE);
    ASSERT_NE(size, nullptr);
    size->GetLong(0, width);
    size->GetLong(1, height);
    EXPECT_EQ(QSize(width, height), QSize(1280, 800));
    EXPECT_EQ(Display()->GetScreenSize(), QSize(1280, 800));
}

TEST_F(C_TDisplayTest, FindNObjectsAtTakesTheUpperSceneFirst)
{
    ShowScene(14);
    C_TItem* upperLow = Layer(m_next++, 65, 0, 0, 1);
    C_TItem* upperTop = Layer(m_next++, 65, 0, 0, 2);
    C_TItem* lowerLow = Layer(m_next++, 64, 0, 0, 1);
    C_TItem* lowerTop = Layer(m_next++, 64, 0, 0, 2);
    Q_UNUSED(lowerLow);
    Steps(2);
    // Four layers overlap at the middle and three are asked for: both of scene 15 from the higher
    // z down, then the top one of scene 14. The scene's rank outweighs z, since lowerTop has a
    // higher z than upperLow.
    const QList<C_TItem*> found = Display()->FindNObjectsAt(3, 400, 300, 0xFFFF, nullptr, -1, 0);
    EXPECT_EQ(found, QList<C_TItem*>({upperTop, upperLow, lowerTop}));
    EXPECT_EQ(Display()->FindObjectAt(400, 300, 0xFFFF, nullptr, -1, 0), upperTop);
    // An inactive scene takes no part.
    Scene(15)->SetActive(false);
    EXPECT_EQ(Display()->FindObjectAt(400, 300, 0xFFFF, nullptr, -1, 0), lowerTop);
    // Widget (100, 100) is scene (-300, -200), which no layer covers, so the result is null.
    EXPECT_EQ(Display()->FindObjectAt(100, 100, 0xFFFF, nullptr, -1, 0), nullptr);
}

TEST_F(C_TDisplayTest, ClickToolTintsRedAndGivesTheColourBack)
{
    ShowScene(kTable);
    C_TItem* item = Layer(m_next++, 52, 0, 0, 1);
    // A colour unlike the red tint, so that giving back the wrong one would show.
    item->GetSceneObject()->SetColorRGBA(10, 20, 30, 255);
    Steps(2);
    Display()->SetDeleteOnClick(true);
    // No press: hovering is enough for the tint and the highlight.
    Pointer(400, 300);
    Step();
    EXPECT_EQ(ColorOf(item), QColor(255, 0, 0, 255));
    EXPECT_EQ(Display()->GetHighlightedObject(), item->GetSceneObject());
    Pointer(50, 50);
    Step();
    EXPECT_EQ(ColorOf(item), QColor(10, 20, 30, 255));
    Pointer(400, 300);
    Step();
    // Switching the tool off restores the colour at once, without another step, even though the
    // pointer is still over the item.
    Display()->SetDeleteOnClick(false);
    EXPECT_EQ(ColorOf(item), QColor(10, 20, 30, 255));
    EXPECT_EQ(Display()->GetHighlightedObject(), nullptr);
    // The pointer only hovered, so nothing may have been deleted.
    EXPECT_TRUE(m_manager->ItemExists(item->GetID()));
}

// A click deletes the item and a shared parent, never the scene item that holds a top-level
// object (that would delete the whole scene for everyone).
TEST_F(C_TDisplayTest, DeleteOnClickSparesTheSceneItem)
{
    ShowScene(kTable);
    // Widget x is 400 plus scene x, so this layer is hit at (200, 300) and the parent with its
    // child at (600, 300). The sibling lies 200 lower, out of reach of both clicks.
    C_TItem* alone = Layer(m_next++, 52, -200, 0, 1);
    C_TItem* parent = Layer(m_next++, 52, 200, 0, 1);
    C_TItem* child = Layer(m_next++, parent->GetID(), 0, 0, 1, 40, 40);
    C_TItem* sibling = Layer(m_next++, 52, -200, 200, 1);
    // The ids are copied first because the items behind these pointers are about to be deleted.
    const quint32 aloneId = alone->GetID();
    const quint32 parentId = parent->GetID();
    const quint32 childId = child->GetID();
    Steps(2);
    Display()->SetDeleteOnClick(true);
    Pointer(200, 300, true);
    Step();
    EXPECT_FALSE(m_manager->ItemExists(aloneId));
    // Item 52 is the parent of the clicked layer, yet it has to survive together with everything
    // else in the scene.
    EXPECT_TRUE(m_manager->ItemExists(52));
    EXPECT_TRUE(m_manager->ItemExists(sibling->GetID()));
    EXPECT_TRUE(m_manager->ItemExists(parentId));

    Pointer(600, 300, true);
    Step();
    EXPECT_FALSE(m_manager->ItemExists(childId));
    // The click hit the child, and its parent goes with it because that parent is an ordinary
    // item, not the scene item.
    EXPECT_FALSE(m_manager->ItemExists(parentId));
    EXPECT_TRUE(m_manager->ItemExists(52));
    EXPECT_TRUE(m_manager->ItemExists(sibling->GetID()));
    // The deleted objects fade out and go; the display keeps no pointer to them.
    Pointer(0, 0);
    Steps(10);
    EXPECT_EQ(Display()->GetHighlightedObject(), nullptr);
}

// Offline, a click takes the clicked object's item at once for the local user: a top-level
// object's own item, and for a nested one its topmost shared ancestor, never the scene item.
// The grant drops the object where it is, which offline gives the item back at once.
TEST_F(C_TDisplayTest, AcquireOnClickTakesTheTopmostSharedItemNeverTheSceneItem)
{
    constexpr quint64 kMe = 0x42;
    // The fake channel records what would be sent, so the test can read which items each click
    // asked for.
    C_TFakeChannelSlot slot{TChannel::kLogical};
    slot.OpenAs(kMe, 0);
    ShowScene(kTable);
    C_TItem* alone = Layer(m_next++, 52, -200, 0, 1);
    // Three levels under the scene item: top, middle, child. They share one centre and shrink from
    // 100 to 60 to 40.
    C_TItem* top = Layer(m_next++, 52, 200, 0, 1);
    C_TItem* middle = Layer(m_next++, top->GetID(), 0, 0, 1, 60, 60);
    C_TItem* child = Layer(m_next++, middle->GetID(), 0, 0, 1, 40, 40);
    C_TItem* scene = m_manager->GetTableItem(52);
    ASSERT_NE(scene, nullptr);
    Steps(2);
    Display()->SetAcquireOnClick(true);
    // The ids each forced acquire sent asked for, in order.
    const auto asked = [&slot] {
        // One inner list per message, so comparing the whole result also catches a second request
        // or an extra id.
        QList<QVector<quint32>> ids;
        for (const S_TMessage* m : slot.Channel().m_sent)
            if (m->GetType() == S_TForceAcquire::kType)
                if (const auto* ask = dynamic_cast<const S_TAskAcquire*>(m)) ids << ask->m_itemsID;
        return ids;
    };
    slot.Channel().ClearSent();
    // The drops of the grants, by the items they name.
    const auto dropped = [] {
        // The drops are read from the log. Taking the lines empties it, so each call returns only
        // the drops since the previous call.
        QStringList ids;
        static const QRegularExpression line(QStringLiteral("Object ID : (\\d+) release on"));
        for (const QString& text : TestLogLines::TakeLevelAndText()) {
            const QRegularExpressionMatch m = line.match(text);
            if (m.hasMatch()) ids << m.captured(1);
        }
        return ids;
    };
    // The result is thrown away on purpose: it clears out drops logged during the setup.
    dropped();

    Pointer(200, 300, true);
    Step();
    EXPECT_EQ(Display()->GetHighlightedObject(), alone->GetSceneObject());
    EXPECT_EQ(asked(), QList<QVector<quint32>>({{alone->GetID()}}));
    EXPECT_EQ(dropped(), QStringList{QString::number(alone->GetID())});
    // Owner 0 means that nobody holds the item. The request and the drop checked above show that
    // it was held in between.
    EXPECT_EQ(alone->GetOwner(), 0u) << "taken, then given back by the drop";
    EXPECT_NE(scene->GetOwner(), kMe);
    EXPECT_NE(top->GetOwner(), kMe);

    slot.Channel().ClearSent();
    Pointer(600, 300, true);
    Step();
    // The highlight stays on the object that was hit, while the request names the ancestor: the
    // search climbs from child through middle to top and stops below item 52.
    EXPECT_EQ(Display()->GetHighlightedObject(), child->GetSceneObject());
    EXPECT_EQ(asked(), QList<QVector<quint32>>({{top->GetID()}}));
    EXPECT_EQ(dropped(), QStringList{QString::number(top->GetID())});
    EXPECT_NE(middle->GetOwner(), kMe);
    EXPECT_NE(child->GetOwner(), kMe);
    EXPECT_NE(scene->GetOwner(), kMe);
    Display()->SetAcquireOnClick(false);
}

TEST_F(C_TDisplayTest, DeleteLinkModePaintsLinkLinesOrangeWhileUnderThePointer)
{
    ShowScene(kTable);
    C_TItem* line = LinkLine();
    C_TSceneObject* object = line->GetSceneObject();
    ASSERT_NE(object, nullptr);
    Steps(2);
    Display()->SetDeleteLinkMode(true);
    // Widget (550, 300) is scene (150, 0), the midpoint of the line.
    Pointer(550, 300);
    Step();
    EXPECT_EQ(object->GetColor(), QColor(255, 96, 0, 255));
    Step();
    // After a second step under the pointer the list still holds the original cyan, once. Storing
    // the colour again on each step would save the orange and lose the real one.
    EXPECT_EQ(Display()->GetDeleteLinkColors(), QList<QColor>({QColor(0, 255, 255, 255)}));
    Pointer(550, 500);
    Step();
    // Moving 200 pixels off the line gives the colour back and drops the line from the list.
    EXPECT_EQ(object->GetColor(), QColor(0, 255, 255, 255));
    EXPECT_TRUE(Display()->GetDeleteLinkObjects().isEmpty());
    Pointer(550, 300);
    Step();
    // Leaving the mode while the line is orange must restore it immediately, with no step in
    // between.
    Display()->SetDeleteLinkMode(false);
    EXPECT_EQ(object->GetColor(), QColor(0, 255, 255, 255));
    // Outside the mode nothing turns orange.
    Step();
    EXPECT_EQ(object->GetColor(), QColor(0, 255, 255, 255));
}

// A link line deleted while orange leaves the display's lists with its scene object: the
// next steps of the tool never reach it again (ASan twin).
TEST_F(C_TDisplayTest, DeletedOrangeLinkLineLeavesTheLists)
{
    ShowScene(kTable);
    C_TItem* line = LinkLine();
    const quint32 lineId = line->GetID();
    Steps(2);
    Display()->SetDeleteLinkMode(true);
    Pointer(550, 300);
    Step();
    ASSERT_EQ(Display()->GetDeleteLinkObjects().size(), 1);
    // Counted before the deletion, so the check after the steps expects exactly one object fewer:
    // the line goes, its two layers stay.
    const int objects = Alive(QStringLiteral("C_TSceneObject"));
    EXPECT_TRUE(m_manager->DeleteItem(lineId));
    // The scene object outlives its item for a while, so several steps run before the count is
    // taken.
    Steps(8);
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), objects - 1);
    EXPECT_TRUE(Display()->GetDeleteLinkObjects().isEmpty());
    EXPECT_TRUE(Display()->GetDeleteLinkColors().isEmpty());
    // This point is on the path of the deleted line, so the tool searches there again and would
    // run into any entry left in its lists.
    Pointer(560, 300);
    Steps(2);
    Display()->SetDeleteLinkMode(false);
}

TEST_F(C_TDisplayTest, SceneRendersWithTheTileBehindIt)
{
    ShowScene(kTable);
    Picture(m_next++, 0, 0, 100, 100, Qt::red);
    m_main->SetBackgroundTile(Tile(QColor(10, 20, 30)));
    Steps(3);
    const QImage scene = Display()->RenderSceneToPixmap(300, 300, 255, true).toImage();
    ASSERT_EQ(scene.size(), QSize(300, 300));
    // The 100 x 100 picture gets a margin of 5 on each side, so 110 units fill 300 pixels, about
    // 2.7 pixels a unit. Red therefore starts near pixel 14: 20 is inside it and 5 is still tile.
    EXPECT_TRUE(IsRgb(scene, 150, 150, Qt::red));
    EXPECT_TRUE(IsRgb(scene, 20, 150, Qt::red));
    EXPECT_TRUE(IsRgb(scene, 5, 5, QColor(10, 20, 30)));

    // The zone is given by its centre and drawn one unit to a pixel: 200 x 100 around (0, 0) shows
    // the picture in columns 50 to 149, with tile on both sides.
    const QImage zone = Display()->RenderZoneToPixmap(0, 0, 200, 100).toImage();
    ASSERT_EQ(zone.size(), QSize(200, 100));
    EXPECT_TRUE(IsRgb(zone, 100, 50, Qt::red));
    EXPECT_TRUE(IsRgb(zone, 10, 50, QColor(10, 20, 30)));

    // Sizes the limits cannot bring down would allocate gigabytes: no picture for them.
    for (const QSizeF& bad : {QSizeF(0, 10), QSizeF(10, -1), QSizeF(qQNaN(), 10), QSizeF(10, qInf()), QSizeF(10, 1e9)})
        EXPECT_TRUE(Display()->RenderZoneToPixmap(0, 0, float(bad.width()), float(bad.height())).isNull());
}

TEST_F(C_TDisplayTest, SceneRenderFitsTheBoundsAndCentresThem)
{
    ShowScene(kTable);
    // 1000 x 500 of objects: 1010 x 510 with the margin, 1010 / 300 units a pixel.
    Picture(m_next++, 0, 0, 1000, 500, Qt::red);
    m_main->SetBackgroundTile(Tile(QColor(10, 20, 30)));
    Steps(3);
    const QImage scene = Display()->RenderSceneToPixmap(300, 300, 255, false).toImage();
    ASSERT_EQ(scene.size(), QSize(300, 300));
    // The width decides the scale, as 510 / 300 would be only 1.7 units a pixel. Half the
    // picture's height is then 250 / 3.37, cut to 74 pixels.
    const double unitsPerPixel = 1010.0 / 300.0;
    const int half = int(250 / unitsPerPixel);
    EXPECT_TRUE(IsRgb(scene, 150, 150, Qt::red));
    // Rows 78 and 73 lie on either side of the upper edge near 75.7. Tile both above and below
    // shows that the picture is centred.
    EXPECT_TRUE(IsRgb(scene, 150, 150 - half + 2, Qt::red));
    EXPECT_TRUE(IsRgb(scene, 150, 150 - half - 3, QColor(10, 20, 30)));
    EXPECT_TRUE(IsRgb(scene, 150, 150 + half + 3, QColor(10, 20, 30)));
    // The side margin of 5 units is about 1.5 pixels, so column 3 is already red.
    EXPECT_TRUE(IsRgb(scene, 3, 150, Qt::red));
}

TEST_F(C_TDisplayTest, ObjectRendersTurnedByItsAngle)
{
    ShowScene(kTable);
    C_TSceneObjectImage* image = BarePicture(0, 0, 100, 60, Qt::red);
    image->SetAngle(90);
    Steps(2);
    // A quarter turn swaps the sides, so the 100 x 60 picture needs a 60 x 100 pixmap.
    EXPECT_EQ(Display()->RenderSceneObject(image).size(), QSize(60, 100));
    // An object with no picture to draw gives a null pixmap.
    C_TSceneObject bare(nullptr, nullptr);
    EXPECT_TRUE(Display()->RenderSceneObject(&bare).isNull());
}

TEST_F(C_TDisplayTest, HoverShowsTheHighlightOfAFocusablePicture)
{
    ShowScene(kTable);
    C_TItem* item = Picture(m_next++, 0, 0, 100, 100, Qt::white);
    C_TSceneObject* object = item->GetSceneObject();
    ASSERT_NE(object, nullptr);
    auto* bitmap = dynamic_cast<C_TItemBitmapSprite*>(object->GetSprite());
    ASSERT_NE(bitmap, nullptr);
    // The focus flag is what makes the object count for hovering; clearing it further down ends
    // that with the pointer in the same place.
    object->m_focus = true;
    Steps(2);
    Pointer(400, 300);
    Step();
    EXPECT_EQ(Display()->GetHoverObject(), object);
    EXPECT_TRUE(bitmap->IsHighlightShown());
    Pointer(100, 100);
    Step();
    // Leaving the object clears the hover pointer and hides the highlight in the same step.
    EXPECT_EQ(Display()->GetHoverObject(), nullptr);
    EXPECT_FALSE(bitmap->IsHighlightShown());
    // Not focusable: no hover.
    object->m_focus = false;
    Pointer(400, 300);
    Step();
    EXPECT_EQ(Display()->GetHoverObject(), nullptr);
}

// Only the pixels a move changed are repainted: the old and the new place, one pixel wider.
TEST_F(C_TDisplayTest, MovedSpriteDirtiesItsOldAndNewPlace)
{
    // The widget draws the view, and ends its frames, only while a package is loaded.
    if (!m_main->IsPackageLoaded()) {
        I_TPackageManager::Get()->StopPackage();
        m_main->LoadPackage(QStringLiteral("Main"));
    }
    ASSERT_TRUE(m_main->IsPackageLoaded());
    // Placed under item 65, so the picture is in scene 15 and not in the table scene used by most
    // tests here.
    C_TItem* item = Picture(m_next++, 0, 0, 100, 100, Qt::red, 65);
    C_TSceneObject* object = item->GetSceneObject();
    ASSERT_NE(object, nullptr);
    // Enough frames to get past the run of full repaints, during which the whole area counts as
    // dirty.
    Steps(4);
    ASSERT_FALSE(Widget()->IsFullRepaint());
    object->MoveTo(100, 0);
    Step();
    // The picture's edges at 350 and 450 move out by one to 349 and 451, and 100 further right to
    // 449 and 551. QRect includes both corner points, so each rectangle is 103 pixels wide.
    const QRegion expected = QRegion(QRect(QPoint(349, 249), QPoint(451, 351))) + QRect(QPoint(449, 249), QPoint(551, 351));
    EXPECT_EQ(Widget()->GetDirtyRegion(), expected);
    Step();
    // With nothing moved since, the next frame has to start from an empty region.
    EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty());
}

}  // namespace renderer_display_test
