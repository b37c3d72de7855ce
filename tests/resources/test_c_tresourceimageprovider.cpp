// The image and image-stream providers as far as they stand in for the transfers to come:
// previews that tests put in, recorded requests, and the registration of a local picture
// from its file.
#include "c_tcalltracerecorder.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tresourcemanagerworld.h"
#include "c_ttestanswers.h"
#include "tloglevellines.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ImageProviderStandIn, PreviewsAnswerHasResourceAndTheCount)
{
    C_TResourceImageProvider provider;
    EXPECT_EQ(provider.GetKind(), 1);
    EXPECT_EQ(provider.GetResourceCount(), 0);
    EXPECT_FALSE(provider.HasResource(3355443));
    C_TResourceImageProviderProbe::SetPreview(provider, 3355443, QByteArray("a"));
    C_TResourceImageProviderProbe::SetPreview(provider, 3355444, QByteArray());
    EXPECT_TRUE(provider.HasResource(3355443));
    EXPECT_TRUE(provider.HasResource(3355444)) << "an empty preview is a preview";
    EXPECT_EQ(provider.GetResourceCount(), 2);
    TestSupport::TraceClear();
    provider.RemoveResource(3355443);
    EXPECT_FALSE(provider.HasResource(3355443));
    EXPECT_EQ(provider.GetResourceCount(), 1);
    provider.RemoveImageData(3355444);
    EXPECT_TRUE(provider.HasResource(3355444)) << "the data goes, the preview stays";
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceImageProvider::RemoveResource(3355443)",
                                                 "C_TResourceImageProvider::RemoveImageData(3355444)"}));
}

TEST(ImageProviderStandIn, RequestsAreRecordedAndSendNothing)
{
    C_TResourceImageProvider provider;
    TestSupport::TraceClear();
    EXPECT_FALSE(provider.AskResource(7, false));
    EXPECT_FALSE(provider.AskResource(7, true));
    EXPECT_FALSE(provider.GiveResource(8, false));
    provider.LoadFullTexture(9);
    provider.LoadPreviewTexture(10);
    provider.CheckMemory();
    provider.Update();
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceImageProvider::AskResource(7,false)",
                                                 "C_TResourceImageProvider::AskResource(7,true)",
                                                 "C_TResourceImageProvider::GiveResource(8,false)",
                                                 "C_TResourceImageProvider::LoadFullTexture(9)",
                                                 "C_TResourceImageProvider::LoadPreviewTexture(10)"}));
    provider.SetDownloadFolder(QStringLiteral("/tmp/session/"));
    EXPECT_EQ(provider.GetDownloadFolder(), QStringLiteral("/tmp/session/"));
}

TEST(ImageProviderStandIn, CanGiveResourceOnlyTheCompleteDataItHolds)
{
    C_TResourceImageProvider provider;
    EXPECT_FALSE(provider.CanGiveResource(nullptr, true));
    EXPECT_FALSE(provider.CanGiveResource(nullptr, false));
    C_TResourceImageProviderProbe::SetHoldsComplete(provider, true);
    EXPECT_TRUE(provider.CanGiveResource(nullptr, true));
    EXPECT_FALSE(provider.CanGiveResource(nullptr, false));
    C_TResourceImageProviderProbe::SetHoldsComplete(provider, false);
    EXPECT_FALSE(provider.CanGiveResource(nullptr, true));
}

TEST(ImageProviderStandIn, RegisteringAFileReadsItsSizeFromTheHeader)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString png = folder.filePath(QStringLiteral("big.png"));
    // The header claims 65535 x 65535: only a reader that decodes would notice it is not.
    ASSERT_TRUE(ResourceTestFiles::WriteBytes(png, ResourceTestFiles::CraftedPngHeader(65535, 65535)));
    C_TResourceImageProvider provider;
    quint32 width = 1;
    quint32 height = 1;
    TestSupport::TraceClear();
    EXPECT_TRUE(provider.GenerateTextureFromfiles(3355443, QString(), png, width, height, false));
    EXPECT_EQ(width, 65535u);
    EXPECT_EQ(height, 65535u);
    EXPECT_TRUE(provider.HasResource(3355443));
    EXPECT_EQ(C_TResourceImageProviderProbe::Preview(provider, 3355443), QByteArray());
    EXPECT_EQ(TestSupport::Trace(),
              QStringList{QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles(3355443,,%1,false)").arg(png)});

    TestLogLines::TakeLevelAndText();
    const QString gone = folder.filePath(QStringLiteral("gone.png"));
    EXPECT_FALSE(provider.GenerateTextureFromfiles(3355444, QString(), gone, width, height, true));
    EXPECT_FALSE(provider.HasResource(3355444));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TResourceImageProvider::GenerateTextureFromfiles() : %1 does not exist").arg(gone)});
}

// The image-stream provider knows no stream yet; what the manager asks of it is recorded.
TEST(ImageStreamProviderStandIn, KnowsNoStreamAndRecordsItsCalls)
{
    C_TResourceStreamImageProvider provider;
    EXPECT_EQ(provider.GetKind(), 7);
    EXPECT_FALSE(provider.HasResource(3355443));
    EXPECT_EQ(provider.GetResourceCount(), 0);
    TestSupport::TraceClear();
    EXPECT_FALSE(provider.AskTexture(3355443)) << "nothing is sent";
    provider.RemoveResource(3355443);
    provider.CheckMemory();
    provider.CleanCacheFolder();
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TResourceStreamImageProvider::AskTexture(3355443)",
                                                 "C_TResourceStreamImageProvider::RemoveResource(3355443)",
                                                 "C_TResourceStreamImageProvider::CheckMemory"}));
}
