// Shared-file events through the event manager's route: posted with the file's resource id,
// delivered at the next step to the file's script object; a picture resource, a file without
// script object and a class without the method take nothing.
#include "c_olksharedfile.h"
#include "c_teventmanager.h"
#include "c_tluabridgetest.h"
#include "c_tresourcemanager.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <QImage>
#include <gtest/gtest.h>

namespace OlkSharedFileRouteTest {

using E = TScriptEvent::Type;

// The fixture's file starts without a script object. A test has to build one from the global class
// Noting before any event can reach a method.
class C_TSharedFileRouteTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();
        m_resources = m_main->GetResourceManager();
        // Noting defines only OnDownload and OnReset, so any other file event finds no method.
        // Both return true, which lets a taken event be told from a refused one.
        ASSERT_TRUE(InitWith("function TInitLocal() end\n"
                             "local F = OLK.Sharedfile.Noting\n"
                             "function F:OnDownload(received, total) OLK.Test.Note('OnDownload(' .. received .. ',' .. total .. ')') return true end\n"
                             "function F:OnReset(total) OLK.Test.Note('OnReset(' .. total .. ')') return true end\n"
                             "Noting = F"));
        m_file = NewFile(QStringLiteral("doc"));
        ASSERT_NE(m_file, 0u);
        // The notes sit behind a static call rather than in the fixture, so they are emptied
        // before each test.
        BridgeTest::Notes().clear();
    }
    quint32 NewFile(const QString& name)
    {
        return m_resources->CreateResource(I_TResource::TFile, I_TResource::TPackage, name + QStringLiteral(".txt"), name,
                                           true, false, 1, 0);
    }
    // Calls DispatchEvent directly, so the method has already run when this returns and the notes
    // can be read without an update step.
    bool Dispatch(int code, quint32 file, int value = 0, int value2 = 0)
    {
        TEvent event(code);
        event.m_fileId = file;
        event.m_value = value;
        event.m_value2 = value2;
        return m_main->GetEventManager()->DispatchEvent(event);
    }

    I_TResourceManager* m_resources = nullptr;
    quint32 m_file = 0;
};

TEST_F(C_TSharedFileRouteTest, FileEventsReachTheFilesScriptObjectOnly)
{
    ASSERT_EQ(Run("f = Noting(" + QByteArray::number(m_file) + ")"), QString());
    EXPECT_TRUE(Dispatch(E::OnDownload, m_file, 7, 9));
    EXPECT_TRUE(Dispatch(E::OnReset, m_file, 3));
    EXPECT_EQ(BridgeTest::Notes(), (QStringList{QStringLiteral("OnDownload(7,9)"), QStringLiteral("OnReset(3)")}));
    // Emptied here so that the last check counts only calls made by the refused events below.
    BridgeTest::Notes().clear();

    // The class has no OnRemoved; a file without script object; a picture with one.
    EXPECT_FALSE(Dispatch(E::OnRemoved, m_file));
    EXPECT_FALSE(Dispatch(E::OnDownload, NewFile(QStringLiteral("bare")), 1, 2));
    const QString png = QDir::homePath() + QStringLiteral("/picture.png");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // The picture gets an object whose class does define OnDownload, so the refusal below comes
    // from the kind of resource and not from a missing method.
    const quint32 picture = m_resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal, png,
                                                        QStringLiteral("picture"), true, false, 1, 0);
    ASSERT_NE(picture, 0u);
    ASSERT_EQ(Run("p = Noting(" + QByteArray::number(picture) + ")"), QString());
    EXPECT_FALSE(Dispatch(E::OnDownload, picture, 1, 2));
    // No resource was created under this id here, so there is no object to look up.
    EXPECT_FALSE(Dispatch(E::OnDownload, 123456, 1, 2));
    // A false result alone would not rule out that a method ran; the empty list does.
    EXPECT_EQ(BridgeTest::Notes(), QStringList());
}

}  // namespace OlkSharedFileRouteTest
