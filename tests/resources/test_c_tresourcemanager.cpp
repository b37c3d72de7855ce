// ctest: one process per case
// The resource manager's operations the script package calls.
#include "c_tcalltracerecorder.h"
#include "c_tresource.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_ttestanswers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ResourceManagerForThePackage, PathProvidersAndSystemResources)
{
    C_TResourceManager resources;
    EXPECT_EQ(resources.GetPackagePath(), QString());
    resources.SetPackagePath(QStringLiteral(":/QRCPackage/Fixture/"));
    EXPECT_EQ(resources.GetPackagePath(), QStringLiteral(":/QRCPackage/Fixture/"));
    // Pictures and video streams have a provider; the other kinds none yet.
    EXPECT_EQ(resources.GetProvider(C_TResource::TImage), resources.GetImageProvider());
    EXPECT_EQ(resources.GetProvider(C_TResource::TStream), resources.GetVideoStreamProvider());
    EXPECT_NE(resources.GetImageProvider(), nullptr);
    EXPECT_NE(resources.GetVideoStreamProvider(), nullptr);
    for (int kind : {0, 6, 7, 9}) EXPECT_EQ(resources.GetProvider(kind), nullptr) << kind;
    resources.CheckMemory();

    TestSupport::TraceClear();
    EXPECT_TRUE(resources.InitSystemResources());
    resources.ProcessPendingItems(true);
    resources.ProcessPendingItems(false);
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceManager::InitSystemResources",
                                                 "C_TResourceManager::ProcessPendingItems(true)",
                                                 "C_TResourceManager::ProcessPendingItems(false)"}));
}

// A reset empties the manager: the resources it answered before are gone, later ones are
// found.
TEST(ResourceManagerForThePackage, ResetEmptiesTheManager)
{
    C_TResourceManager resources;
    auto before = std::make_unique<C_TResource>(406008700, C_TResource::TImage);
    TestSupport::Arm(QStringLiteral("C_TResourceManager::GetResource"),
                     QVariant::fromValue(QList<C_TResource*>{before.get()}));
    ASSERT_EQ(resources.GetResource(406008700), before.get());

    EXPECT_TRUE(resources.Reset());
    EXPECT_EQ(resources.GetResource(406008700), nullptr);
    EXPECT_EQ(TestSupport::TraceCount("C_TResourceManager::Reset"), 1);

    auto after = std::make_unique<C_TResource>(406008700, C_TResource::TImage);
    TestSupport::Arm(QStringLiteral("C_TResourceManager::GetResource"),
                     QVariant::fromValue(QList<C_TResource*>{before.get(), after.get()}));
    EXPECT_EQ(resources.GetResource(406008700), after.get());
    TestSupport::Disarm(QStringLiteral("C_TResourceManager::GetResource"));
}
