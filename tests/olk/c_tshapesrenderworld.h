#pragma once
// The shapes' render check: the renderer world (800 x 600, scene 15 = item 65, identity
// camera) running the "ShapesFixture" package, whose MakeShapes builds a scene of every shape
// class from four test pictures and the font "shape_font".
#include "../renderer/c_trendererworld.h"

#include "c_teventmanager.h"
#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "c_tpackagescript.h"
#include "i_tpackagemanager.h"
#include "tfileutils.h"
#include "tsystemutils.h"

#include <QStringList>

namespace ShapesRender {

const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kMagenta(255, 0, 255);
const QColor kCyan(0, 255, 255);
const QColor kGreen(0, 128, 0);

class C_TShapesRenderWorld : public C_TRendererWorld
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
    // MakeShapes, one update step (the OnCreate deliveries build the scene objects) and three
    // full frames; what the screen then holds.
    QImage DrawShapes()
    {
        MakeShapes();
        if (HasFatalFailure()) return QImage();
        UpdateStep();
        for (int i = 0; i < 3; ++i) FullStep();
        return Grab();
    }

    C_TItem* Made(int index) const { return m_manager->GetTableItem(m_made.value(index)); }

    quint32 m_greyId = 0;
    quint32 m_redId = 0;
    quint32 m_blueId = 0;
    quint32 m_whiteId = 0;
    quint32 m_fontId = 0;
    QList<quint32> m_made;
};

}  // namespace ShapesRender
