// ctest: one process per case
// The renderer display: screen size, hit tests across scenes, the pointer tools and the
// renders to pixmaps, through the real view, scenes, objects and sprites.
#include "c_trendererworld.h"

#include "c_tcamera.h"
#include "c_tproperty.h"
#include "c_titemsprite.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"
#include "tloglevellines.h"

#include <QPainter>

#include <limits>

namespace renderer_display_test {

class C_TDisplayTest : public C_TRendererWorld
{
protected:
    static constexpr int kTable = 2;

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        m_main->SetUnpluggedMode(true);
    }
    static void SetFloats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), true);
        ASSERT_NE(p, nullptr);
        p->Resize(quint16(values.size()));
        for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
    }
    // A layer item of w x h at (x, y, z) under a parent item, with its scene object.
    C_TItem* Layer(quint32 id, quint32 parent, float x, float y, float z, int w = 100, int h = 100)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        item->SetParentID(parent);
        SetFloats(item, I_TProperty::PROPERTY_POSITION_VALUE, {x, y, z, 0});
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        C_TSceneObject* object = item->GetSceneObject();
        EXPECT_NE(object, nullptr);
        if (object) object->SetSize(w, h);
        return item;
    }
    static void ShowScene(int index)
    {
        Scene(index)->SetActive(true);
        Scene(index)->SetVisible(true);
    }
    // The first pointer at a widget point; pressed with one transition for a click.
    static void Pointer(int x, int y, bool click = false)
    {
        S_TPointerSlot* slot = Input()->GetPointer(0);
        slot->m_x = x;
        slot->m_y = y;
        slot->m_pressed = click;
        slot->m_transitions = click ? 1 : 0;
    }
    static QColor ColorOf(C_TItem* item) { return item->GetSceneObject()->GetColor(); }

    quint32 m_next = C_TItem::ItemUserDefined + 100;
};

TEST(C_TDisplayLimits, ExportSizesAreDividedDownToTheLimits)
{
    struct S_TCase
    {
        int width, height, limitedWidth, limitedHeight;
    };
    const S_TCase cases[] = {
        {40000, 10000, 13333, 3333}, {20000, 1000, 10000, 500}, {16384, 16384, 16384, 16384},
        {32769, 1, 10923, 0},         {300, 300, 300, 300},      {100000, 100000, 16666, 16666},
    };
    for (const S_TCase& c : cases) {
        int w = c.width;
        int h = c.height;
        C_TRendererDisplay::LimitExportSize(w, h);
        EXPECT_EQ(QSize(w, h), QSize(c.limitedWidth, c.limitedHeight)) << c.width << "x" << c.height;
    }
}

TEST_F(C_TDisplayTest, ScreenSizeIsPublishedOncePerChange)
{
    TestLogLines::TakeLevelAndText();
    Step();
    Step();
    Widget()->resize(1280, 800);
    Pump();
    Step();
    EXPECT_TRUE(Display()->IsScreenSizeChanged());
    Step();
    EXPECT_FALSE(Display()->IsScreenSizeChanged());
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(lines.filter(QStringLiteral("Screen size ")),
              QStringList({QStringLiteral("LOG1 Screen size 800 600"), QStringLiteral("LOG1 Screen size 1280 800")}));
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
    const QList<C_TItem*> found = Display()->FindNObjectsAt(3, 400, 300, 0xFFFF, nullptr, -1, 0);
    EXPECT_EQ(found, QList<C_TItem*>({upperTop, upperLow, lowerTop}));
    EXPECT_EQ(Display()->FindObjectAt(400, 300, 0xFFFF, nullptr, -1, 0), upperTop);
    // An inactive scene takes no part.
    Scene(15)->SetActive(false);
    EXPECT_EQ(Display()->FindObjectAt(400, 300, 0xFFFF, nullptr, -1, 0), lowerTop);
    EXPECT_EQ(Display()->FindObjectAt(100, 100, 0xFFFF, nullptr, -1, 0), nullptr);
}

TEST_F(C_TDisplayTest, ClickToolTintsRedAndGivesTheColourBack)
{
    ShowScene(kTable);
    C_TItem* item = Layer(m_next++, 52, 0, 0, 1);
    item->GetSceneObject()->SetColorRGBA(10, 20, 30, 255);
    Steps(2);
    Display()->SetDeleteOnClick(true);
    Pointer(400, 300);
    Step();
    EXPECT_EQ(ColorOf(item), QColor(255, 0, 0, 255));
    EXPECT_EQ(Display()->GetHighlightedObject(), item->GetSceneObject());
    Pointer(50, 50);
    Step();
    EXPECT_EQ(ColorOf(item), QColor(10, 20, 30, 255));
    Pointer(400, 300);
    Step();
    Display()->SetDeleteOnClick(false);
    EXPECT_EQ(ColorOf(item), QColor(10, 20, 30, 255));
    EXPECT_EQ(Display()->GetHighlightedObject(), nullptr);
    EXPECT_TRUE(m_manager->ItemExists(item->GetID()));
}

// A click deletes the item and a shared parent, never the scene item that holds a top-level
// object (that would delete the whole scene for everyone).
TEST_F(C_TDisplayTest, DeleteOnClickSparesTheSceneItem)
{
    ShowScene(kTable);
    C_TItem* alone = Layer(m_next++, 52, -200, 0, 1);
    C_TItem* parent = Layer(m_next++, 52, 200, 0, 1);
    C_TItem* child = Layer(m_next++, parent->GetID(), 0, 0, 1, 40, 40);
    C_TItem* sibling = Layer(m_next++, 52, -200, 200, 1);
    const quint32 aloneId = alone->GetID();
    const quint32 parentId = parent->GetID();
    const quint32 childId = child->GetID();
    Steps(2);
    Display()->SetDeleteOnClick(true);
    Pointer(200, 300, true);
    Step();
    EXPECT_FALSE(m_manager->ItemExists(aloneId));
    EXPECT_TRUE(m_manager->ItemExists(52));
    EXPECT_TRUE(m_manager->ItemExists(sibling->GetID()));
    EXPECT_TRUE(m_manager->ItemExists(parentId));

    Pointer(600, 300, true);
    Step();
    EXPECT_FALSE(m_manager->ItemExists(childId));
    EXPECT_FALSE(m_manager->ItemExists(parentId));
    EXPECT_TRUE(m_manager->ItemExists(52));
    EXPECT_TRUE(m_manager->ItemExists(sibling->GetID()));
    // The deleted objects fade out and go; the display keeps no pointer to them.
    Pointer(0, 0);
    Steps(10);
    EXPECT_EQ(Display()->GetHighlightedObject(), nullptr);
}

TEST_F(C_TDisplayTest, AcquireOnClickTakesTheTopmostSharedAncestor)
{
    ShowScene(kTable);
    C_TItem* top = Layer(m_next++, 52, 200, 0, 1);
    C_TItem* middle = Layer(m_next++, top->GetID(), 0, 0, 1, 60, 60);
    C_TItem* leaf = Layer(m_next++, middle->GetID(), 0, 0, 1, 20, 20);
    C_TItem* alone = Layer(m_next++, 52, -200, 0, 1);
    Steps(2);
    Display()->SetAcquireOnClick(true);
    Pointer(600, 300, true);
    Step();
    EXPECT_NE(top->GetOwner(), 0u);
    EXPECT_EQ(middle->GetOwner(), 0u);
    EXPECT_EQ(leaf->GetOwner(), 0u);
    Pointer(200, 300, true);
    Step();
    EXPECT_NE(alone->GetOwner(), 0u);
    EXPECT_EQ(m_manager->GetTableItem(52)->GetOwner(), 0u);
    // No click, no acquire.
    C_TItem* later = Layer(m_next++, 52, 0, 200, 1);
    Steps(2);
    Pointer(400, 500);
    Step();
    EXPECT_EQ(later->GetOwner(), 0u);
}

}  // namespace renderer_display_test
