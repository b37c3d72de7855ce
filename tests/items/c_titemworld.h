#pragma once
// The world a table item lives in for a test: the controller with its managers (the item
// manager, the resource manager, the drop object, the event queue, the renderer view started
// with its 16 scenes), the "Main" package running from the test script bundle but not started, and the local identity (user
// id and slot of channel 0) once SetLocalUser is called. Items made with Make are owned by
// the item manager; resources are made through the resource manager's own operations and
// belong to it.
#include "c_olksynchobject.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlocalidentity.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tpackagemanager.h"
#include "c_tpackageprobe.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_ttestanswers.h"
#include "i_tpackagemanager.h"
#include "testsupport.h"
#include "tcontrollerreset.h"
#include "tscriptbundles.h"
#include "tpeerprocess.h"
#include "tloglevellines.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

class C_TItemWorld : public ::testing::Test
{
protected:
    // After the derived fixtures' members, which may hold the controller's objects, are gone.
    ~C_TItemWorld() override
    {
        m_identity.reset();
        if (m_endController) TestSupport::EndController();
    }

    void SetUp() override
    {
        TestSupport::MarkHome();
        // A case run in a process of its own may miss the environment of its program.
        if (qEnvironmentVariableIsEmpty("QELLAN_SOURCE_DIR"))
            qputenv("QELLAN_SOURCE_DIR", TPeerProcess::SourceDir().toUtf8());
        m_main = C_TMain::Create();
        m_main->Init();
        // "Main" starts for real from the test script bundle.
        ASSERT_TRUE(TestSupport::InstallTestScriptBundle());
        ASSERT_TRUE(I_TPackageManager::Get()->Load(QStringLiteral("Main")));
        m_manager = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
        ASSERT_NE(m_manager, nullptr);
        m_resources = m_manager->GetResourceManager();
        ASSERT_NE(m_resources, nullptr);
        // As the controller does before a package loads: providers, fonts, placeholders.
        ASSERT_TRUE(m_resources->InitSystemResources());
        ASSERT_NE(C_TRendererView2DM::GetInstance(), nullptr);
        // As the controller's start does: the display, the sixteen scenes and their cameras.
        ASSERT_TRUE(C_TRendererView2DM::GetInstance()->Init());
        m_eventBase = Events()->GetPosted().size();
        C_TLogFile::GetInstance()->EnableLog3(true);
        TestLogLines::TakeLevelAndText();
    }

    // The items the running package's start made: the system items, the room item and the
    // user items, ascending.
    static inline const QList<quint32> kSystemItems = [] {
        QList<quint32> ids{C_TItem::ItemRootID, 10, 11, 12, C_TItem::ItemRoomID, C_TItemManager::kPackageManagerItem};
        for (quint32 id = C_TItem::ItemSceneFirst; id <= C_TItem::ItemSceneLast; ++id) ids << id;
        ids << C_TItem::ItemHiddenParent;
        for (quint32 id = C_TItem::ItemGuestID; id <= C_TItem::ItemUserLast; ++id) ids << id;
        return ids;
    }();

    void SetLocalUser(quint64 userId, quint8 slot)
    {
        if (!m_identity)
            m_identity = std::make_unique<C_TLocalIdentity>(userId, slot);
        else
            m_identity->Set(userId, slot);
    }
    // User 5 in slot 0 when no local user is set yet; a fixture that put its own channel 0 in
    // place keeps that channel's user.
    void EnsureLocalUser()
    {
        I_TServersManager* servers = I_TServersManager::Get();
        if (!m_identity && !(servers && servers->GetNetwork(TChannel::kLogical))) SetLocalUser(5, 0);
    }
    // ---- resources, made as scripts and the table make them
    // A named local picture of that size, filled with one colour; its id.
    quint32 LocalPicture(const QString& name, int width, int height, const QColor& fill = QColor(200, 40, 40))
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(fill);
        const quint32 id = m_resources->CreateLocalResourceFromImage(image, name);
        EXPECT_NE(id, 0u) << name.toStdString();
        return id;
    }
    // A shared picture of the local user from a PNG file of that size (the local user is
    // user 5 in slot 0 unless the test or the fixture set one); its id, in the shared range.
    quint32 SharedPicture(int width, int height)
    {
        EnsureLocalUser();
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(QColor(20, 90, 200));
        const QString path = m_files.filePath(QStringLiteral("shared_%1.png").arg(++m_fileCount));
        EXPECT_TRUE(image.save(path));
        const quint32 id = m_resources->CreateResource(C_TResource::TBitmap, C_TResource::TLocal, path, QString(), true,
                                                       false, 1, 0);
        EXPECT_NE(id, 0u);
        return id;
    }
    // A named font of a family.
    quint32 Font(const QString& name, const QString& family, int points = 12)
    {
        const quint32 id =
            m_resources->CreateResource(C_TResource::TText, C_TResource::TLocal, family, name, false, false, points, 0);
        EXPECT_NE(id, 0u) << name.toStdString();
        return id;
    }
    // A shared image stream of the local user.
    quint32 ImageStream()
    {
        EnsureLocalUser();
        const quint32 id = m_resources->CreateResource(C_TResource::TImageStream, C_TResource::TLocal, QString(),
                                                       QString(), false, false, 1, 0);
        EXPECT_NE(id, 0u);
        return id;
    }
    C_TResourceImage* Picture(quint32 id) const { return dynamic_cast<C_TResourceImage*>(m_resources->GetResource(id)); }
    // The package as a table whose session has started leaves it.
    void StartPackage() { C_TPackageProbe::SetStarted(*I_TPackageManager::Get()->GetCurrentPackage(), true); }

    // A live item of the manager.
    C_TItem* Make(quint32 id, quint8 type = 0, quint64 owner = 0, const QString& className = QString())
    {
        C_TItem* item = new C_TItem(m_manager, id);
        item->SetType(type);
        item->SetClass(className);
        if (owner) item->TryAcquire(owner);
        EXPECT_TRUE(m_manager->AddItem(item));
        return item;
    }
    // The scene items 50 to 65 with their hidden parent 99, as the system items give them
    // (the package's start made them already; the ones missing are made bare).
    void MakeScenes()
    {
        for (quint32 id = 50; id <= 65; ++id)
            if (!m_manager->ItemExists(id)) Make(id);
        if (!m_manager->ItemExists(99)) Make(99);
    }

    static C_TProperty* Longs(C_TItem* item, quint16 id, const QList<qint32>& values, bool local = false)
    {
        C_TProperty* p = item->CreateProperty(id, I_TProperty::TLong, quint16(values.size()), local);
        EXPECT_NE(p, nullptr);
        if (p)
            for (int i = 0; i < values.size(); ++i) p->SetLong(i, values[i], true);
        return p;
    }
    static C_TProperty* Floats(C_TItem* item, quint16 id, const QList<float>& values, bool local = false)
    {
        C_TProperty* p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), local);
        EXPECT_NE(p, nullptr);
        if (p)
            for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
        return p;
    }
    static C_TProperty* Texts(C_TItem* item, quint16 id, const QStringList& values, bool local = false)
    {
        C_TProperty* p = item->CreateProperty(id, I_TProperty::TString, quint16(values.size()), local);
        EXPECT_NE(p, nullptr);
        if (p)
            for (int i = 0; i < values.size(); ++i) p->SetString(i, values[i], true);
        return p;
    }

    C_TEventManager* Events() const { return m_main->GetEventManager(); }
    // Events posted since the set-up (or the last call).
    QList<TEvent> TakeEvents()
    {
        const QList<TEvent> all = Events()->GetPosted();
        const QList<TEvent> fresh = all.mid(m_eventBase);
        m_eventBase = all.size();
        return fresh;
    }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static C_TScene* Scene(int index) { return C_TRendererView2DM::GetInstance()->GetScene(index); }
    // Every scene object of the view with its item, its pending mark and its fade speed, in
    // scene order: equal before and after what must leave the view alone.
    static QStringList SceneObjectStates()
    {
        QStringList states;
        for (int i = 0; i < C_TRendererView2DM::kSceneCount; ++i)
            if (C_TScene* scene = Scene(i))
                for (const C_TSceneObject* o : scene->GetObjects())
                    states << QStringLiteral("%1 %2 %3 %4 %5")
                                  .arg(i)
                                  .arg(quintptr(o), 0, 16)
                                  .arg(quintptr(o->GetItem()), 0, 16)
                                  .arg(o->IsPendingDeletion())
                                  .arg(o->GetFadeSpeed());
        return states;
    }

    QTemporaryDir m_files;  // the pictures the shared resources are made from
    int m_fileCount = 0;
    C_TMain* m_main = nullptr;
    C_TItemManager* m_manager = nullptr;
    C_TResourceManager* m_resources = nullptr;
    std::unique_ptr<C_TLocalIdentity> m_identity;
    // False for a file that still runs one process per case and leaves its controller to the
    // process's end.
    bool m_endController = true;
    int m_eventBase = 0;
};
