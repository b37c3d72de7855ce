// The script calls of "Sharedfile": name, size and owner read from the file resource and the
// provider, downloads and the withdrawal forwarded to the provider (whose refusals are its own
// lines and a false answer), and the download folder opened through the desktop seam. Without
// a resource every call answers empty, 0 or false.
#include "c_olksharedfile.h"
#include "c_tdesktoprecorder.h"
#include "c_tluabridgetest.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanager.h"
#include "c_tsynchcommonmanager.h"
#include "c_ttestclock.h"

#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

namespace OlkSharedFileCallsTest {

class C_TSharedFileCallsTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();
        m_resources = m_main->GetResourceManager();
        ASSERT_NE(m_resources, nullptr);
        ASSERT_TRUE(InitWith("function TInitLocal() end\n"));
        m_file = m_resources->CreateResource(I_TResource::TFile, I_TResource::TLocal, QStringLiteral("/tmp/in/report.PDF"),
                                             QStringLiteral("report"), true, false, 1, 0);
        ASSERT_NE(m_file, 0u);
        TakeBridgeLog();
    }
    C_TResourceLocalFile* File() const { return dynamic_cast<C_TResourceLocalFile*>(m_resources->GetResource(m_file)); }
    QByteArray On(quint32 id) const { return "OLK.Sharedfile(" + QByteArray::number(id) + ")"; }

    C_TScopedTestClock m_clock{QDateTime(QDate(2024, 5, 3), QTime(14, 7)).toMSecsSinceEpoch()};
    C_TDesktopRecorder m_desktop;
    I_TResourceManager* m_resources = nullptr;
    quint32 m_file = 0;
};

TEST_F(C_TSharedFileCallsTest, WithoutAResourceEveryCallAnswersEmpty)
{
    ASSERT_EQ(Run("f = OLK.Sharedfile(0)"), QString());
    EXPECT_EQ(Eval("'[' .. f:GetFileName() .. '][' .. f:GetOwner() .. ']' .. f:GetSize() .. f:GetID() .. f:GetType() .. f:GetLocation()"),
              QStringLiteral("[][]0000"));
    for (const char* call : {"IsCurrentUserOwner", "StartDownload", "PauseDownload", "CancelDownload", "IsDownloaded"})
        EXPECT_EQ(Eval(QByteArray("f:") + call + "()"), QStringLiteral("false")) << call;
    ASSERT_EQ(Run("f:Remove() f:SetOwner('1')"), QString());
    EXPECT_EQ(TakeBridgeLog().filter(QStringLiteral("C_TResourceImageProvider")), QStringList());
    // The folder opens without a resource too.
    ASSERT_EQ(Run("f:OpenDownloadFolder()"), QString());
    ASSERT_EQ(m_desktop.m_urls.size(), 1);
    EXPECT_TRUE(m_desktop.m_urls.first().isLocalFile());
    EXPECT_TRUE(m_desktop.m_urls.first().toLocalFile().endsWith(QStringLiteral("/Qellan/Export/2024-05-03/")))
        << m_desktop.m_urls.first().toString().toStdString();
}

TEST_F(C_TSharedFileCallsTest, NameOwnerAndKindComeFromTheFileResource)
{
    ASSERT_NE(File(), nullptr);
    File()->SetOwner(255);
    ASSERT_EQ(Run("f = " + On(m_file)), QString());
    EXPECT_EQ(Eval("f:GetFileName()"), QStringLiteral("report.PDF"));
    EXPECT_EQ(Eval("f:GetOwner()"), QStringLiteral("ff"));
    EXPECT_EQ(Eval("f:GetType() .. ',' .. f:GetLocation()"), QStringLiteral("6,4"));
    EXPECT_EQ(Eval("f:GetID()"), QString::number(m_file));
    ASSERT_EQ(Run("f:SetOwner('1') f:SetID(7)"), QString());
    EXPECT_EQ(Eval("f:GetOwner() .. ',' .. f:GetID()"), QStringLiteral("ff,") + QString::number(m_file));
    EXPECT_EQ(Eval("f:IsCurrentUserOwner()"), QStringLiteral("false"));
    File()->SetOwner(C_TSynchCommonManager::GetLocalUserID());
    EXPECT_EQ(Eval("f:IsCurrentUserOwner()"), QStringLiteral("true"));
    File()->SetOwner(0x1a2b3c4d5e6fULL);
    EXPECT_EQ(Eval("f:GetOwner()"), QStringLiteral("1a2b3c4d5e6f"));
}

// Ids a script may hand over: a file without transfer, a picture, an unknown id. The provider
// refuses each with its own line; the class adds none.
TEST_F(C_TSharedFileCallsTest, TheProviderRefusesFilesItHoldsNoTransferOf)
{
    const QString png = QDir::homePath() + QStringLiteral("/p.png");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    const quint32 picture = m_resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal, png,
                                                        QStringLiteral("p"), true, false, 1, 0);
    ASSERT_NE(picture, 0u);
    for (quint32 id : {m_file, picture}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(Run("f = " + On(id)), QString());
        for (const char* call : {"StartDownload", "PauseDownload", "CancelDownload", "IsDownloaded"})
            EXPECT_EQ(Eval(QByteArray("f:") + call + "()"), QStringLiteral("false")) << call;
        EXPECT_EQ(Eval("f:GetSize()"), QStringLiteral("0"));
        ASSERT_EQ(Run("f:Remove()"), QString());
        const QStringList log = TakeBridgeLog();
        EXPECT_EQ(log.filter(QStringLiteral("C_TResourceImageProvider::DownloadFile")).size(), 1) << log.join('\n').toStdString();
        EXPECT_EQ(log.filter(QStringLiteral("C_TResourceImageProvider::GetResourceSize() unknown shared file")).size(), 1);
        EXPECT_EQ(log.filter(QStringLiteral("C_TResourceImageProvider::RemoveFile() Don't have resource id")).size(), 1);
        EXPECT_EQ(log.filter(QStringLiteral("C_OLKSharedFile")), QStringList());
    }
    // A picture is no shared file: no name, owner or ownership.
    EXPECT_EQ(Eval("f:GetType() .. '[' .. f:GetFileName() .. '][' .. f:GetOwner() .. ']' .. tostring(f:IsCurrentUserOwner())"),
              QStringLiteral("1[][]false"));
    ASSERT_EQ(Run("g = OLK.Sharedfile(987654)"), QString());
    EXPECT_EQ(Eval("g:GetID() .. tostring(g:StartDownload())"), QStringLiteral("0false"));
}

}  // namespace OlkSharedFileCallsTest
