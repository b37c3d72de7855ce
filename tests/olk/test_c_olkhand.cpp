// The script class "Hand": pointers per (mode, state) on their canvas, the colour icon and the
// overlays stamped on, the refusals at script-error level, and the application's override
// pointer as SetMode, SetState and SetOverlay apply it (read back from
// QGuiApplication::overrideCursor()).
#include "c_olkhand.h"
#include "c_thelperlibrary.h"
#include "c_tinputprobe.h"
#include "c_titem.h"
#include "c_tsceneobject.h"
#include "c_tluabridgetest.h"
#include "c_tolkrendererworld.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresourcemanager.h"
#include "thelperlibrarystandin.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace OlkHandTest {

class C_THandTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();
        m_resources = m_main->GetResourceManager();
        ASSERT_NE(m_resources, nullptr);
        m_hand20 = Picture("hand20", 20, 20, Qt::blue);
        m_wide = Picture("wide", 150, 40, Qt::green);
        m_icon = Picture("icon64", 64, 64, Qt::red);
        m_font = m_resources->CreateResource(I_TResource::TText, I_TResource::TLocal, QStringLiteral("Arial"),
                                             QStringLiteral("font"), false, false, 12, 0);
        ASSERT_NE(m_font, 0u);
        ASSERT_TRUE(InitWith("function TInitLocal() end\n"));
        ASSERT_EQ(Run(QByteArray("h = OLK.Hand()\n") + "hand20 = OLK.Bitmap(" + QByteArray::number(m_hand20) + ")\n" +
                      "wide = OLK.Bitmap(" + QByteArray::number(m_wide) + ")\n" + "icon = OLK.Bitmap(" +
                      QByteArray::number(m_icon) + ")\n" + "font = OLK.Bitmap(" + QByteArray::number(m_font) + ")\n"),
                  QString());
        ClearOverrides();
        TakeBridgeLog();
    }
    void TearDown() override
    {
        ClearOverrides();
        C_TLuaBridgeTest::TearDown();
    }
    static void ClearOverrides()
    {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
    // An opaque picture resource of one colour.
    quint32 Picture(const char* name, int width, int height, Qt::GlobalColor colour)
    {
        const QString png = QDir::homePath() + QStringLiteral("/%1.png").arg(QLatin1String(name));
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(png));
        const quint32 id = m_resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal, png,
                                                       QLatin1String(name), true, false, 1, 0);
        EXPECT_NE(id, 0u);
        return id;
    }
    // The applied pointer's picture; a null image without one.
    static QImage Applied() { return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->pixmap().toImage() : QImage(); }
    static QPoint AppliedHotSpot() { return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->hotSpot() : QPoint(-99, -99); }
    static int Depth()
    {
        int depth = 0;
        QList<QCursor> taken;
        while (QGuiApplication::overrideCursor()) {
            taken.prepend(*QGuiApplication::overrideCursor());
            QGuiApplication::restoreOverrideCursor();
            ++depth;
        }
        for (const QCursor& cursor : taken) QGuiApplication::setOverrideCursor(cursor);
        return depth;
    }
    QStringList ScriptErrors() { return TakeBridgeLog().filter(QStringLiteral("C_OLKHand")); }

    I_TResourceManager* m_resources = nullptr;
    quint32 m_hand20 = 0;
    quint32 m_wide = 0;
    quint32 m_icon = 0;
    quint32 m_font = 0;
};

TEST_F(C_THandTest, APointerSitsOnItsCanvasAndIsAppliedByModeAndState)
{
    EXPECT_EQ(Eval("h:GetMode() .. h:GetState() .. h:GetOverlay()"), QStringLiteral("100"));
    ASSERT_EQ(Run("h:AddStateInMode(2, 1, hand20, 3, 4) h:AddStateInMode(2, 2, wide, 0, 0)"), QString());
    // Stored, not applied.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(Run("h:SetMode(2) h:SetState(1)"), QString());
    EXPECT_EQ(Eval("h:GetMode() .. h:GetState()"), QStringLiteral("21"));
    QImage image = Applied();
    ASSERT_EQ(image.size(), QSize(100, 62));
    EXPECT_EQ(AppliedHotSpot(), QPoint(3, 4));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(19, 19), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(99, 61).alpha(), 0);
    ASSERT_EQ(Run("h:SetState(2)"), QString());
    EXPECT_EQ(Applied().size(), QSize(150, 82));
    // Every apply takes the last pointer off the stack first: one stays.
    EXPECT_EQ(Depth(), 1);
    // A state never defined leaves no hand pointer.
    ASSERT_EQ(Run("h:SetState(9)"), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_F(C_THandTest, UnusableArgumentsAreLoggedAndChangeNothing)
{
    const struct
    {
        QByteArray call;
        QString line;
    } cases[] = {
        {"h:AddStateInMode(11, 0, hand20, 0, 0)", "C_OLKHand::AddStateInMode 11 is invalid"},
        {"h:AddStateInMode(-1, 0, hand20, 0, 0)", "C_OLKHand::AddStateInMode -1 is invalid"},
        {"h:SetIconForMode(0, hand20, 0, 0)", "C_OLKHand::SetIconForMode 0 is invalid"},
        {"h:AddStateInMode(2, 1, nil, 0, 0)", "C_OLKHand::AddStateInMode(2, 1) Bitmap is NULL"},
        {"h:AddStateInMode(2, 1, OLK.Color(1, 2, 3, 4), 0, 0)", "C_OLKHand::AddStateInMode(2, 1) Bitmap is NULL"},
        {"h:AddStateInMode(2, 1, OLK.Bitmap(0), 0, 0)", "C_OLKHand::AddStateInMode(2, 1) resource 0 is NULL"},
        {"h:SetIconForMode(3, font, 0, 0)", "C_OLKHand::SetIconForMode(3) resource " + QString::number(m_font) + " is not a bitmap"},
        {"h:SetColorIcon(nil, 0, 0)", "C_OLKHand::SetColorIcon() Bitmap is NULL"},
        {"h:AddOverlayIcon(0, icon, 0, 0)", "C_OLKHand::AddOverlayIcon id must be > 0"},
        {"h:AddOverlayIcon(-5, icon, 0, 0)", "C_OLKHand::AddOverlayIcon id must be > 0"},
        {"h:AddOverlayIcon(4, nil, 0, 0)", "C_OLKHand::AddOverlayIcon(4) Bitmap is NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.constData());
        ASSERT_EQ(Run(c.call), QString());
        const QStringList lines = ScriptErrors();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ERROR <SCRIPT> "))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().endsWith(c.line)) << lines.first().toStdString();
    }
    // Nothing was stored.
    for (const char* select : {"h:SetMode(2) h:SetState(1)", "h:SetMode(3)", "h:SetMode(10) h:SetState(0)"}) {
        ASSERT_EQ(Run(select), QString());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << select;
    }
    // An invalid mode falls back to mode 1, state and overlay back to 0.
    ASSERT_EQ(Run("h:SetIconForMode(1, hand20, 0, 0) h:SetMode(2) h:SetState(4) h:SetOverlay(3)"), QString());
    for (const char* mode : {"11", "0", "-1"}) {
        ASSERT_EQ(Run(QByteArray("h:SetMode(") + mode + ")"), QString());
        EXPECT_EQ(ScriptErrors(), QStringList{QStringLiteral("ERROR <SCRIPT> C_OLKHand::SetMode %1 is invalid").arg(QLatin1String(mode))});
        EXPECT_EQ(Eval("h:GetMode() .. h:GetState() .. h:GetOverlay()"), QStringLiteral("100"));
        EXPECT_EQ(Applied().size(), QSize(100, 62));
    }
}

TEST_F(C_THandTest, TheColourIconIsStampedOnEveryPointerAndGrowsACanvasItPasses)
{
    ASSERT_EQ(Run("h:AddStateInMode(1, 0, hand20, 10, 10) h:AddStateInMode(1, 1, hand20, 90, 10)"), QString());
    ASSERT_EQ(Run("h:SetColorIcon(icon, 0, 0) h:SetMode(1)"), QString());
    // 32 x 32, centred on the hot spot: (-6, -6) to (25, 25).
    QImage image = Applied();
    ASSERT_EQ(image.size(), QSize(100, 62));
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(26, 5).alpha(), 0);
    // Passing the right edge (74 + 32 > 100): the canvas grows by the icon, the hot spot stays.
    ASSERT_EQ(Run("h:SetState(1)"), QString());
    image = Applied();
    ASSERT_EQ(image.size(), QSize(132, 94));
    EXPECT_EQ(AppliedHotSpot(), QPoint(90, 10));
    EXPECT_EQ(image.pixelColor(105, 25), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));

    // A second icon is stamped over the first; a pointer added later carries only it.
    // Yellow, 8 x 8 scaled to 32 x 32, offset to (-16, -16) to (15, 15).
    const quint32 yellow = Picture("yellow", 8, 8, Qt::yellow);
    ASSERT_EQ(Run("h:SetColorIcon(OLK.Bitmap(" + QByteArray::number(yellow) + "), -10, -10) h:AddStateInMode(1, 2, wide, 10, 10) h:SetState(0)"),
              QString());
    image = Applied();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::red));
    ASSERT_EQ(Run("h:SetState(2)"), QString());
    image = Applied();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::green));  // the wide picture beneath, not red
}

TEST_F(C_THandTest, AnOverlayIsStampedWhenSelectedAndTheSameIdAppliesNothing)
{
    ASSERT_EQ(Run("h:AddStateInMode(1, 0, hand20, 40, 40) h:AddOverlayIcon(3, hand20, 5, 0) h:SetMode(1)"), QString());
    EXPECT_EQ(Applied().pixelColor(40, 40).alpha(), 0);
    ASSERT_EQ(Run("h:SetOverlay(3)"), QString());
    // 20 x 20 centred on (45, 40).
    QImage image = Applied();
    EXPECT_EQ(image.pixelColor(35, 30), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(54, 49), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(34, 30).alpha(), 0);
    EXPECT_EQ(Eval("h:GetOverlay()"), QStringLiteral("3"));
    // The stored pointer keeps no overlay.
    ASSERT_EQ(Run("h:SetOverlay(0)"), QString());
    EXPECT_EQ(Applied().pixelColor(40, 40).alpha(), 0);

    // The same id changes nothing, the same state applies again.
    ASSERT_EQ(Run("h:SetOverlay(3)"), QString());
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ASSERT_EQ(Run("h:SetOverlay(3)"), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_EQ(Run("h:SetState(0)"), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    // An overlay id without an icon shows the pointer alone.
    ASSERT_EQ(Run("h:SetOverlay(8)"), QString());
    EXPECT_EQ(Applied().pixelColor(40, 40).alpha(), 0);
    EXPECT_EQ(ScriptErrors(), QStringList());
}

// The pointer follows the main window's display scale: a window whose helper library answers
// 150 gets every applied pointer scaled, its hot spot with it. Last in the file: the library
// stays loaded until it is freed.
class C_TScaledGUI : public C_TRecordingAdminGUI
{
public:
    QWidget* GetParentWidget() override { return &m_parent; }
    QWidget m_parent;
};

TEST_F(C_THandTest, AtScale150ThePointerAndItsHotSpotAreScaled)
{
    const QString folder = QDir::homePath() + QStringLiteral("/helper");
    ASSERT_TRUE(TestSupport::BuildHelperLibraryStandIn(folder, "int GetDPIScaleFactor(void* w) { return 150; }\n"))
        << "the C compiler (build-essential) did not build the stand-in library";
    C_THelperLibrary::SetLibraryName(folder + QStringLiteral("/NoluW10"));
    C_TScaledGUI gui;
    m_main->AttachGUI(&gui);
    const quint32 square = Picture("square", 32, 32, Qt::blue);
    ASSERT_EQ(Run("h:AddStateInMode(4, 0, OLK.Bitmap(" + QByteArray::number(square) + "), 5, 5)"
                  " h:AddOverlayIcon(1, hand20, 0, 0) h:SetMode(4)"),
              QString());
    // The stored 100 x 74 canvas, as 150 x 111.
    EXPECT_EQ(Applied().size(), QSize(150, 111));
    EXPECT_EQ(AppliedHotSpot(), QPoint(7, 7));
    ASSERT_EQ(Run("h:SetOverlay(1)"), QString());
    EXPECT_EQ(Applied().size(), QSize(150, 111));
    EXPECT_EQ(AppliedHotSpot(), QPoint(7, 7));
    m_main->DetachGUI(&gui);
    m_main->AttachGUI(&m_gui);
    C_THelperLibrary::FreeHelperLibrary();
    C_THelperLibrary::SetLibraryName(QString());
}

// The mode switches the display's click tools: delete for modeKill, acquire for modeUnlock,
// the link tool for modeDeleteLink, none for the others.
class C_THandDisplayTest : public C_TOLKRendererWorld
{
};

TEST_F(C_THandDisplayTest, TheModeSwitchesTheDisplaysClickTools)
{
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    ASSERT_NE(view, nullptr);
    C_TRendererDisplay* display = view->GetDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(Run("h = OLK.Hand()"), QString());
    const struct
    {
        int mode;
        const char* tools;  // delete, acquire, link
    } cases[] = {{7, "100"}, {6, "010"}, {9, "001"}, {1, "000"}, {8, "000"}, {7, "100"}, {11, "000"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run("h:SetMode(" + QByteArray::number(c.mode) + ")"), QString());
        const QString tools = QString::number(int(display->IsDeleteOnClick())) + QString::number(int(display->IsAcquireOnClick())) +
                              QString::number(int(display->IsDeleteLinkMode()));
        EXPECT_EQ(tools, QLatin1String(c.tools)) << c.mode;
    }
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

// modeKill tints the shared sprite under the pointer red at the next display step; modeCursor
// gives it its colour back.
TEST_F(C_THandDisplayTest, ModeKillTintsTheSpriteUnderThePointer)
{
    Scene(2)->SetActive(true);
    Scene(2)->SetVisible(true);
    C_TItem* item = Sprite(C_TItem::ItemUserDefined + 100, 52, 0, 0, 1, false);
    ASSERT_NE(item->GetSceneObject(), nullptr);
    item->GetSceneObject()->SetColorRGBA(10, 20, 30, 255);
    Steps(2);
    ASSERT_EQ(Run("h = OLK.Hand() h:SetMode(7)"), QString());
    S_TPointerSlot* slot = &C_TInputProbe::Slot(0);
    slot->m_x = 400;
    slot->m_y = 300;
    Step();
    EXPECT_EQ(item->GetSceneObject()->GetColor(), QColor(255, 0, 0, 255));
    ASSERT_EQ(Run("h:SetMode(1)"), QString());
    EXPECT_EQ(item->GetSceneObject()->GetColor(), QColor(10, 20, 30, 255));
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace OlkHandTest
