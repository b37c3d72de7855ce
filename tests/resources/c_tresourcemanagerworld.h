#pragma once
// The world the resource manager lives in for a test: the controller made by Init (which
// makes the manager), optionally the local user (C_TLocalIdentity) with channels 0 and 4
// recorded by fake connections under real channel clients, channel 0's status as the test
// sets it, and the GUI messages recorded. Files the tests write go in a temporary folder.
#include "../items/c_tlocalidentity.h"
#include "../synch/c_tfakechannelslot.h"
#include "c_tbitmask.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "tcontrollerreset.h"
#include "c_trecordingadmingui.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tsynchresource.h"
#include "c_ttestwatchdog.h"
#include "c_ttexture.h"
#include "s_taskadditem.h"
#include "s_taskremoveitem.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tguimessagecodes.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "testsupport.h"
#include "tresourcetestfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts print as text in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class C_TResourceManagerWorld : public ::testing::Test
{
protected:
    static constexpr quint32 kLocal = 406008603;  // named local ids: kLocal + CRC-24
    static constexpr quint32 kShared = 3355443;   // the first shared id of slot 0

    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_resources = dynamic_cast<C_TResourceManager*>(m_main->GetResourceManager());
        ASSERT_NE(m_resources, nullptr);
        ASSERT_TRUE(m_files.isValid());
        C_TLogFile::GetInstance()->EnableLog3(true);
        Log();
    }
    void TearDown() override
    {
        m_file.Close();
        m_logical.Close();
        // Channel 0 gets the identity's own connection back, which its manager then frees.
        if (m_identity)
            C_TServersManagerProbe::Install(*ConcreteServersManager(), TChannel::kLogical, m_identityNetwork, m_identityClient);
    }

    // The local user and the two recorded channels; channel 0 reports the status.
    void Join(quint64 userId, quint8 slot, qint32 status = TConnectionStatus::kInTable)
    {
        if (!m_identity) {
            m_identity = std::make_unique<C_TLocalIdentity>(userId, slot);
            C_TProcotolServerManager* servers = ConcreteServersManager();
            ASSERT_NE(servers, nullptr);
            m_identityNetwork = servers->GetNetwork(TChannel::kLogical);
            m_identityClient = servers->GetSequencerClient(TChannel::kLogical);
        }
        m_logical.Open();
        m_file.Open();
        m_identity->Set(userId, slot);
        m_file.Channel().SetUserID(userId);
        m_file.Channel().SetUserSlot(slot);
        SetStatus(status);
        Log();
    }
    void SetStatus(qint32 status) { m_logical.Channel().SetStatusValue(status); }

    // The messages of a type handed to channel 0 or 4, in order.
    QList<S_TMessage*> Sent(int channel, quint16 type)
    {
        C_TFakeChannel& fake = channel == TChannel::kFile ? m_file.Channel() : m_logical.Channel();
        QList<S_TMessage*> out;
        for (S_TMessage* m : fake.m_sent)
            if (m->GetType() == type) out << m;
        return out;
    }
    void ClearSent()
    {
        m_logical.Channel().ClearSent();
        m_file.Channel().ClearSent();
    }

    QString File(const QString& name) const { return m_files.filePath(name); }
    // A PNG of one colour in the test's folder; its full path.
    QString Png(const QString& name, int width, int height, const QColor& colour = Qt::white)
    {
        const QString path = File(name);
        EXPECT_TRUE(ResourceTestFiles::Save(ResourceTestFiles::Filled(width, height, colour), path, "PNG"));
        return path;
    }

    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static int Created(const char* name) { return GetInstanceCreatedCount(QString::fromLatin1(name)); }
    static int Deleted(const char* name) { return GetInstanceDeletedCount(QString::fromLatin1(name)); }
    static int Alive(const char* name) { return Created(name) - Deleted(name); }

    C_TResourceImageProvider* Images() const { return m_resources->GetImageProvider(); }
    C_TResourceImage* Image(quint32 id) const
    {
        return dynamic_cast<C_TResourceImage*>(m_resources->GetMappedResource(id));
    }

    TestSupport::S_TControllerScope m_controllerScope;
    C_TMain* m_main = nullptr;
    C_TResourceManager* m_resources = nullptr;
    QTemporaryDir m_files;
    // The identity goes after the channels (it owns the room-server manager they sit in).
    std::unique_ptr<C_TLocalIdentity> m_identity;
    I_TNetworkServer* m_identityNetwork = nullptr;  // channel 0 as the identity opened it
    I_TSequencerClient* m_identityClient = nullptr;
    C_TFakeChannelSlot m_logical{TChannel::kLogical};
    C_TFakeChannelSlot m_file{TChannel::kFile};
};
