#pragma once
// A started program with the main package and its room-server manager, and the room-server
// test peer it is pointed at: what the manager's tests against a live peer share. The case's
// end ends the controller, so a file's cases share one process.
#include "c_tmain.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_troomserverpeer.h"
#include "c_ttestanswers.h"
#include "c_tthreadednetworkclienttcp.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "testsupport.h"
#include "tloglevellines.h"
#include "tscriptbundles.h"
#include "tcontrollerreset.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

class C_TRoomServerFixture : public ::testing::Test
{
protected:
    // The channels the manager opens: logical, file, sound, video.
    inline static const QList<int> kChannels{TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile};

    C_TRoomServerFixture() { TestSupport::MarkHome(); }
    // After the derived fixtures' members, which may hold the controller's objects, are gone;
    // the peer goes after the controller.
    ~C_TRoomServerFixture() override { TestSupport::EndController(); }

    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        TestSupport::InstallTestScriptBundle();  // "Main" starts for real
        I_TPackageManager::Get()->Load(QStringLiteral("Main"));
        m_servers = ConcreteServersManager();
        ASSERT_NE(m_servers, nullptr);
        TestSupport::TakeLogLines();
    }

    // The connection threads stop while the peer still stands: left running, they would meet
    // its closing sockets during the program's exit.
    void TearDown() override
    {
        if (m_servers) m_servers->DisconnectAll();
    }

    // Starts the peer and points every channel of the manager at it.
    bool StartPeer(const QStringList& arguments = {})
    {
        if (!m_peer.Start(arguments)) {
            ADD_FAILURE() << m_peer.ErrorText().toStdString();
            return false;
        }
        for (int c : kChannels) m_servers->SetServerConfig(c, QStringLiteral("127.0.0.1"), m_peer.Ports(c));
        return true;
    }

    // The controller's two calls of every tick, until the condition holds.
    bool Tick(const std::function<bool()>& condition)
    {
        return C_TRoomServerPeer::WaitUntil([&] {
            m_servers->Update(true);
            m_servers->UpdateSequencers(true);
            return condition();
        });
    }

    // Every "LEVEL text" line logged since the fixture started.
    QStringList Log()
    {
        m_log << TestLogLines::TakeLevelAndText();
        return m_log;
    }

    C_TThreadedNetworkClientTCP* Connection(int channel)
    {
        return static_cast<C_TThreadedNetworkClientTCP*>(m_servers->GetNetwork(channel));
    }

    C_TMain* m_main = nullptr;
    C_TProcotolServerManager* m_servers = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TRoomServerPeer m_peer;
    QStringList m_log;
};
