#pragma once
// The world a renderer test draws in: the controller with its managers (item manager with the
// system items, resource manager with its system resources, the input object), the recording
// GUI attached with an 800 x 600 window, the real widget shown at 800 x 600 before the view's
// Init, and the view with its scenes. Frames are driven as the controller's step drives them,
// and the widget's pixels are read back from the screen's copy of its backing store, so pixels
// outside a partial repaint keep their old values (QWidget::grab would repaint everything).
// The controller and the view are process singletons: each case makes them and ends them
// (TestSupport::EndController), so a file's cases share one process.
#include "c_tinput.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_trecordingadmingui.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tscene.h"
#include "c_ttestclock.h"
#include "c_ttexture.h"
#include "i_tpackagemanager.h"
#include "testsupport.h"
#include "tcontrollerreset.h"
#include "tinstancecounters.h"
#include "tpeerprocess.h"
#include "tscriptbundles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QString>

class C_TRendererWorld : public ::testing::Test
{
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kStepMs = 30;
    // The scene the checks use unless they say otherwise: the only one active after Init.
    static constexpr int kTestScene = 15;

    void SetUp() override
    {
        TestSupport::MarkHome();
        // A case run in a process of its own may miss the environment of its program.
        if (qEnvironmentVariableIsEmpty("QELLAN_SOURCE_DIR"))
            qputenv("QELLAN_SOURCE_DIR", TPeerProcess::SourceDir().toUtf8());
        m_main = C_TMain::Create();
        m_main->Init();
        m_gui.m_windowSize = QSize(kWidth, kHeight);
        m_main->AttachGUI(&m_gui, nullptr, false);
        // "Main" from the test script bundle gives the system items; loaded through the
        // controller, which paints only while a package is loaded.
        ASSERT_TRUE(TestSupport::InstallTestScriptBundle());
        ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("Main")));
        m_manager = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
        ASSERT_NE(m_manager, nullptr);
        MakeSystemItems();
        m_resources = m_manager->GetResourceManager();
        ASSERT_NE(m_resources, nullptr);
        // As the controller does before a package loads: providers, fonts, placeholders.
        ASSERT_TRUE(m_resources->InitSystemResources());

        // The widget is shown at its size before the view lays its scenes out, as at a
        // session start.
        m_widget = C_TRenderer2DQtSoft::GetInstance();
        if (!m_widget) m_widget = C_TRenderer2DQtSoft::Create();
        ASSERT_NE(m_widget, nullptr);
        // The painter comes first: making it hides the widget until a session starts.
        m_widget->CreatePainter();
        m_widget->setGeometry(0, 0, kWidth, kHeight);
        m_widget->show();
        Pump();
        ASSERT_EQ(m_widget->size(), QSize(kWidth, kHeight));
        ASSERT_NE(View(), nullptr);
        View()->Init();
    }

    // After the derived fixtures' members, which may hold the controller's objects, are gone.
    ~C_TRendererWorld() override { TestSupport::EndController(); }

    // The widget draws the view only while the controller has a package loaded: tests that
    // read pixels make sure one is.
    void EnsurePackageLoaded()
    {
        if (!m_main->IsPackageLoaded()) {
            I_TPackageManager::Get()->StopPackage();
            m_main->LoadPackage(QStringLiteral("Main"));
        }
        ASSERT_TRUE(m_main->IsPackageLoaded());
    }

    // ---- the parts
    static C_TRendererView2DM* View() { return C_TRendererView2DM::GetInstance(); }
    static C_TRendererDisplay* Display() { return View() ? View()->GetDisplay() : nullptr; }
    static C_TScene* Scene(int index = kTestScene) { return View() ? View()->GetScene(index) : nullptr; }
    static C_TInput* Input() { return C_TInput::GetInstance(); }
    C_TRenderer2DQtSoft* Widget() const { return m_widget; }

    // ---- frames
    // One controller step: the input's inactivity check, the view's update with the step's
    // milliseconds, then the input's end of frame (the scenes read this frame's transitions
    // first), then the repaint the controller asks for: the whole widget during a full
    // repaint, else its dirty region.
    void Step(int ms = kStepMs)
    {
        if (C_TInput* input = Input()) input->CheckInactivity();
        View()->Update(ms);
        if (C_TInput* input = Input()) input->UpdateFrame();
        if (m_widget->IsWholeAreaRepaint())
            m_widget->update();
        else
            m_widget->update(m_widget->GetDirtyRegion());
        Pump();
    }
    // A step whose repaint covers the given region only.
    void Step(int ms, const QRegion& region)
    {
        if (C_TInput* input = Input()) input->CheckInactivity();
        View()->Update(ms);
        if (C_TInput* input = Input()) input->UpdateFrame();
        m_widget->update(region);
        Pump();
    }
    // A step whose repaint covers the whole widget.
    void FullStep(int ms = kStepMs) { Step(ms, QRegion(m_widget->rect())); }
    void Steps(int count, int ms = kStepMs)
    {
        for (int i = 0; i < count; ++i) Step(ms);
    }
    // Delivers the posted update requests (the paint events) and the rest of the queue.
    static void Pump()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // ---- read-back
    // What the screen holds for the widget, in widget pixels.
    QImage Grab() const
    {
        QScreen* screen = m_widget->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return QImage();
        return screen->grabWindow(m_widget->winId(), 0, 0, kWidth, kHeight)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The pixel at a widget point of a grab (black outside it).
    static QColor PixelAt(const QImage& image, int x, int y)
    {
        if (!image.rect().contains(x, y)) return QColor(0, 0, 0);
        return QColor(image.pixel(x, y));
    }
    QColor Pixel(int x, int y) const { return PixelAt(Grab(), x, y); }
    // The widget pixel of a scene point under the identity camera of the test scene.
    static QPoint ScenePixel(double x, double y)
    {
        return QPoint(kWidth / 2 + int(x), kHeight / 2 + int(y));
    }
    // "(r, g, b)" for messages.
    static std::string Rgb(const QColor& c)
    {
        return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
    }
    static ::testing::AssertionResult IsRgb(const QImage& image, int x, int y, const QColor& expected)
    {
        const QColor got = PixelAt(image, x, y);
        if (got.red() == expected.red() && got.green() == expected.green() && got.blue() == expected.blue())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << Rgb(got) << ", expected " << Rgb(expected);
    }

    // ---- resources, made through the real resource classes
    // A picture of that size filled with one colour (alpha included).
    static QImage Solid(int width, int height, const QColor& fill)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(fill);
        return image;
    }
    // A named local picture resource from an in-memory image; its id.
    quint32 Picture(const QImage& image, const QString& name = QString())
    {
        const QString named = name.isEmpty() ? QStringLiteral("renderer_%1.png").arg(++m_pictureCount) : name;
        const quint32 id = m_resources->CreateLocalResourceFromImage(image, named);
        EXPECT_NE(id, 0u) << named.toStdString();
        return id;
    }
    C_TResourceImage* ImageResource(quint32 id) const
    {
        return dynamic_cast<C_TResourceImage*>(m_resources->GetResource(id));
    }
    // The resource's texture and mask (loaded on demand); the resource keeps its references,
    // a sprite that holds them takes its own.
    C_TTexture* Texture(quint32 id) const
    {
        C_TResourceImage* image = ImageResource(id);
        return image ? image->GetPixmap() : nullptr;
    }
    C_TBitMask* Mask(quint32 id) const
    {
        C_TResourceImage* image = ImageResource(id);
        return image ? image->GetBitMask() : nullptr;
    }
    C_TTexture* Texture(const QImage& image) { return Texture(Picture(image)); }
    // A font resource of a family (fonts-liberation is installed); its QFont, or a default
    // font when it cannot be made.
    QFont Font(const QString& family, int points, bool bold = false)
    {
        const QString name = QStringLiteral("renderer_font_%1").arg(++m_fontCount);
        const quint32 id = m_resources->CreateResource(C_TResource::TText, C_TResource::TLocal, family, name, bold,
                                                       false, points, 0);
        EXPECT_NE(id, 0u) << family.toStdString();
        auto* font = dynamic_cast<C_TResourceFont*>(m_resources->GetResource(id));
        const QFont* made = font ? font->GetFont() : nullptr;
        EXPECT_NE(made, nullptr) << family.toStdString();
        return made ? *made : QFont(family, points);
    }

    // ---- items
    // A live item of the manager.
    C_TItem* MakeItem(quint32 id, quint8 type = 0)
    {
        C_TItem* item = new C_TItem(m_manager, id);
        item->SetType(type);
        EXPECT_TRUE(m_manager->AddItem(item));
        return item;
    }
    // Items 10, 50 to 65 and 99, as the system items give them; the ones the package's start
    // did not make are made bare.
    void MakeSystemItems()
    {
        for (quint32 id : {10u, 99u})
            if (!m_manager->ItemExists(id)) MakeItem(id);
        for (quint32 id = C_TItem::ItemSceneFirst; id <= C_TItem::ItemSceneLast; ++id)
            if (!m_manager->ItemExists(id)) MakeItem(id);
    }

    // ---- instance counters
    static int Alive(const QString& className)
    {
        return GetInstanceCreatedCount(className) - GetInstanceDeletedCount(className);
    }

    C_TScopedTestClock m_clock{1700000000000LL};
    C_TRecordingAdminGUI m_gui;
    C_TMain* m_main = nullptr;
    C_TItemManager* m_manager = nullptr;
    C_TResourceManager* m_resources = nullptr;
    C_TRenderer2DQtSoft* m_widget = nullptr;
    int m_pictureCount = 0;
    int m_fontCount = 0;
};
