// ctest: one process per case
// The shape classes drawn: the "ShapesFixture" package's MakeShapes builds a scene of every
// shape class from four test pictures under scene 15 of the 800 x 600 renderer widget, and
// the pixels read back from the screen show each shape where its properties put it.
#include "../renderer/c_trendererworld.h"

#include "c_teventmanager.h"
#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "c_tpackagescript.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectannotation.h"
#include "i_tpackagemanager.h"
#include "tfileutils.h"

#include <QStringList>

namespace ShapesRenderTest {

const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kMagenta(255, 0, 255);
const QColor kCyan(0, 255, 255);
const QColor kGreen(0, 128, 0);

class ShapesRender : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        // "Main" gives way to the fixture package, put in place after "Main" loaded: each load
        // of "Main" removes the package bundles.
        I_TPackageManager* packages = I_TPackageManager::Get();
        ASSERT_NE(packages, nullptr);
        packages->StopPackage();
        const QString bundle = QStringLiteral("Packages/ShapesFixture.dat");
        ASSERT_TRUE(TestSupport::InstallTestBundle(QStringLiteral("ShapesFixture.dat"), bundle));
        ASSERT_TRUE(RegisterResourceFile(GetAppDataLocation() + bundle));
        ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("ShapesFixture")));
        ASSERT_TRUE(m_main->IsPackageLoaded());
        ASSERT_NE(PackageScript::State(), nullptr);
        C_TPackage* package = packages->GetCurrentPackage();
        ASSERT_NE(package, nullptr);
        C_TPackageProbe::SetStarted(*package, true);

        m_greyId = Picture(Solid(16, 16, kGrey), QStringLiteral("shape_grey.png"));
        m_redId = Picture(Solid(100, 100, kRed), QStringLiteral("shape_red.png"));
        m_blueId = Picture(Solid(100, 100, kBlue), QStringLiteral("shape_blue.png"));
        m_whiteId = Picture(Solid(60, 60, kWhite), QStringLiteral("shape_white.png"));
        m_fontId = m_resources->CreateResource(C_TResource::TText, C_TResource::TLocal, QStringLiteral("Arial"),
                                               QStringLiteral("shape_font"), true, false, 24, 0);
        ASSERT_NE(m_fontId, 0u);
    }
    void TearDown() override
    {
        if (C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage()) C_TPackageProbe::SetStarted(*package, false);
    }

    // Runs MakeShapes; its five ids (S, text, stabiline, link line, spline) in m_made.
    void MakeShapes()
    {
        const QString ids = PackageScript::Eval(QStringLiteral("table.concat({MakeShapes(%1, %2, %3, %4)}, ' ')")
                                                    .arg(m_greyId)
                                                    .arg(m_redId)
                                                    .arg(m_blueId)
                                                    .arg(m_whiteId)
                                                    .toUtf8());
        const QStringList words = ids.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(words.size(), 5) << ids.toStdString();
        for (const QString& w : words) {
            const quint32 id = w.toUInt();
            ASSERT_TRUE(m_manager->ItemExists(id)) << ids.toStdString();
            m_made << id;
        }
    }
    // The controller's step as far as the scripts go: the queued events (OnCreate among them)
    // are delivered.
    void UpdateStep() { m_main->GetEventManager()->Update(); }

    C_TItem* Made(int index) const { return m_manager->GetTableItem(m_made.value(index)); }

    quint32 m_greyId = 0;
    quint32 m_redId = 0;
    quint32 m_blueId = 0;
    quint32 m_whiteId = 0;
    quint32 m_fontId = 0;
    QList<quint32> m_made;
};

TEST_F(ShapesRender, EveryShapeClassDrawsWhereItsPropertiesPutIt)
{
    MakeShapes();
    ASSERT_FALSE(HasFatalFailure());
    UpdateStep();
    for (int i = 0; i < 3; ++i) FullStep();
    const QImage frame = Grab();
    ASSERT_FALSE(frame.isNull());

    // S shows its first picture, the background shows around it.
    EXPECT_TRUE(IsRgb(frame, 150, 150, kRed));
    EXPECT_TRUE(IsRgb(frame, 150, 95, kGrey));

    // The text's yellow stays inside its sprite's screen rectangle, and some of it is drawn.
    const QRect textRect(QPoint(530, 120), QPoint(770, 180));
    int inside = 0, outside = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (QColor(frame.pixel(x, y)) != kYellow) continue;
            (textRect.contains(x, y) ? inside : outside)++;
        }
    EXPECT_GT(inside, 0) << "no yellow pixel in the text's rectangle";
    EXPECT_EQ(outside, 0) << "yellow pixels outside the text's rectangle";

    // The stabiline runs from scene (-300, 100) to (-100, 100), 6 wide.
    EXPECT_TRUE(IsRgb(frame, 200, 400, kMagenta));
    EXPECT_TRUE(IsRgb(frame, 200, 410, kGrey));

    // The link line joins the two white sprites' centres, 4 wide.
    EXPECT_TRUE(IsRgb(frame, 550, 400, kCyan));
    EXPECT_TRUE(IsRgb(frame, 550, 410, kGrey));
    EXPECT_TRUE(IsRgb(frame, 450, 400, kWhite));
    EXPECT_TRUE(IsRgb(frame, 650, 400, kWhite));

    // The spline's stroke at scene y 200, 8 wide.
    EXPECT_TRUE(IsRgb(frame, 200, 500, kGreen));
    EXPECT_TRUE(IsRgb(frame, 200, 512, kGrey));
    C_TItem* spline = Made(4);
    ASSERT_NE(spline, nullptr);
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(spline->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    ASSERT_NE(annotation->GetAnnotationSprite(), nullptr);
    EXPECT_EQ(annotation->GetAnnotationSprite()->GetPenWidth(), 8.0f);

    // The current index chooses the picture S shows.
    ASSERT_EQ(PackageScript::Run("SHAPES.sprite:SetCurrentBitmapIndex(1)"), QString());
    FullStep();
    EXPECT_TRUE(IsRgb(Grab(), 150, 150, kBlue));
}

}  // namespace ShapesRenderTest
