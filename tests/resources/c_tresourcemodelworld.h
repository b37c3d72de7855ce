#pragma once
// The world a resource object lives in for a test: the controller with its managers (the
// resource manager made by Init, its providers and system resources, the custom resources,
// the save manager), a fresh folder for the test's files and the log drained. Resources made
// with MakeImage and the like are owned here, not entered in the manager's map: their
// textures still go back through its ReleaseTexture.
#include "c_tcalltracerecorder.h"
#include "c_ttempfoldertest.h"
#include "c_tpathmanager.h"
#include "c_tmain.h"
#include "tcontrollerreset.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcemanagerprobe.h"
#include "testsupport.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "tresourcetestfiles.h"
#include "ttestthemes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class C_TResourceModelWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_resources = dynamic_cast<C_TResourceManager*>(m_main->GetResourceManager());
        ASSERT_NE(m_resources, nullptr);
        ASSERT_TRUE(m_resources->InitSystemResources());
        ASSERT_NE(m_resources->GetImageProvider(), nullptr);
        ASSERT_TRUE(m_dir.isValid());
        C_TLogFile::GetInstance()->EnableLog3(true);
        Log();
        TestSupport::TraceClear();
    }

    // A path in the test's folder.
    QString P(const QString& name) const { return m_dir.path() + QStringLiteral("/") + name; }
    // Writes a picture file and gives its path.
    QString Picture(const QString& name, const QImage& image, const char* format = "PNG")
    {
        const QString path = P(name);
        EXPECT_TRUE(ResourceTestFiles::Save(image, path, format)) << path.toStdString();
        return path;
    }

    // A picture resource of the manager at a location, owned by the test.
    C_TResourceImage* MakeImage(qint32 location, const QString& path, quint32 id = 3355443)
    {
        auto* image = new C_TResourceImage(m_resources, location);
        image->SetID(id);
        image->SetPath(path);
        m_owned.emplace_back(image);
        return image;
    }
    template <typename T>
    T* Own(T* resource)
    {
        m_owned.emplace_back(resource);
        return resource;
    }
    // The deferred textures and masks go now.
    void Flush() { m_resources->ProcessPendingItems(true); }

    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static QString Joined(const QStringList& lines) { return lines.join(QStringLiteral("\n")); }

    TestSupport::S_TControllerScope m_controllerScope;
    C_TMain* m_main = nullptr;
    C_TResourceManager* m_resources = nullptr;
    QTemporaryDir m_dir{TestSupport::HomeDir() + QStringLiteral("/resources-XXXXXX")};
    std::vector<std::unique_ptr<C_TResource>> m_owned;
};
