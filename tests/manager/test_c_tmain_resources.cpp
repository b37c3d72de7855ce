// What the controller asks of the resource manager: the save check is the full-resolution
// request, and the save workers get a copy of the manager with the live resources' ids.
#include "c_tcontrollertest.h"

#include "c_tautosave.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tsaveandexport.h"
#include "c_tsynchresource.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace {
// A picture of that size in that format's bytes.
QByteArray Encoded(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(90, 160, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

class ControllerResources : public C_TControllerTest
{
protected:
    C_TResourceManager* Resources() const { return static_cast<C_TResourceManager*>(m_main->GetResourceManager()); }
};

// A shared picture of another user that holds its preview keeps the table from being saved,
// and asks once for its full data; once that is there the table may be saved.
TEST_F(ControllerResources, TheSaveCheckIsTheFullResolutionRequest)
{
    CreateAndInit();
    C_TResourceManager* resources = Resources();
    ASSERT_NE(resources, nullptr);
    ASSERT_TRUE(resources->InitSystemResources());
    EXPECT_TRUE(m_main->CanSaveTableResources()) << "nothing shared";

    // The form of another user's picture (its block is slot 1's) arrives from the room.
    constexpr quint32 kTheirs = C_TSynchCommonManager::kItemUserDefined * 2 + 7;
    constexpr quint64 kOwner = 0x99;
    {
        C_TResourceImage sent(resources, C_TResource::TLocal);
        sent.SetID(kTheirs);
        sent.SetPath(QStringLiteral("/on/their/machine/photo.png"));
        sent.SetOwner(kOwner);
        sent.SetRect(0, 0, 800, 400);
        C_TSynchResource* form = sent.ToSynchItem(kOwner);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(resources->AddItem(form));
    }
    auto* picture = dynamic_cast<C_TResourceImage*>(resources->GetMappedResource(kTheirs));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsLive());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,false)").arg(kTheirs)), 1)
        << "the preview is asked for";

    // Its preview, as the image provider hands it over.
    picture->LoadFromData(Encoded(200, 100, "JPG"), false);
    ASSERT_TRUE(picture->IsPreview());
    TestSupport::TraceClear();
    EXPECT_FALSE(m_main->CanSaveTableResources());
    EXPECT_FALSE(m_main->CanSaveTableResources());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TResourceImageProvider::AskResource(%1,true)").arg(kTheirs)), 1)
        << "the full data is asked for once";

    picture->LoadFromData(Encoded(800, 400, "PNG"), true);
    EXPECT_FALSE(picture->IsPreview());
    EXPECT_TRUE(m_main->CanSaveTableResources());
}
