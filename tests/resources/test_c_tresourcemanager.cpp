// ctest: one process per case
// The resource manager's operations the script package calls.
#include "c_tcalltracerecorder.h"
#include "c_tresource.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_ttestanswers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(ResourceManagerForThePackage, PathProvidersAndSystemResources)
{
    C_TResourceManager resources;
    EXPECT_EQ(resources.GetPackagePath(), QString());
    resources.SetPackagePath(QStringLiteral(":/QRCPackage/Fixture/"));
    EXPECT_EQ(resources.GetPackagePath(), QStringLiteral(":/QRCPackage/Fixture/"));
    // No provider before the system resources are made.
    for (int kind : {1, 5, 6, 7}) EXPECT_EQ(resources.GetProvider(kind), nullptr) << kind;
    resources.CheckMemory();

    EXPECT_TRUE(resources.InitSystemResources());
    EXPECT_EQ(resources.GetProvider(C_TResource::TBitmap), resources.GetImageProvider());
    EXPECT_EQ(resources.GetProvider(C_TResource::TFile), resources.GetImageProvider());
    EXPECT_EQ(resources.GetProvider(C_TResource::TVideoStream), resources.GetVideoStreamProvider());
    EXPECT_EQ(resources.GetProvider(C_TResource::TImageStream), resources.GetImageStreamProvider());
    for (int kind : {0, 2, 9}) EXPECT_EQ(resources.GetProvider(kind), nullptr) << kind;
    ASSERT_NE(resources.GetImageProvider(), nullptr);
    resources.ProcessPendingItems(true);
    resources.ProcessPendingItems(false);
}

// A reset empties the manager: the providers and the resources are gone.
TEST(ResourceManagerForThePackage, ResetEmptiesTheManager)
{
    C_TResourceManager resources;
    ASSERT_TRUE(resources.InitSystemResources());
    EXPECT_TRUE(resources.Reset());
    EXPECT_EQ(resources.GetResourceCount(), 0);
    EXPECT_EQ(resources.GetProvider(C_TResource::TBitmap), nullptr);
}
