#pragma once
// A fresh controller with a recording GUI and the back-end client, whose requests go to a
// fresh fake back end under the token "tok-1": what the client's request tests share.
#include "c_tbackendpeer.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "testsupport.h"

#include <gtest/gtest.h>

class C_TBackEndClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_be = C_TNoluBE::Get();
        ASSERT_NE(m_be, nullptr);
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        m_be->SetAuthToken(QStringLiteral("tok-1"));
        TestSupport::TraceClear();
        TestSupport::TakeLogLines();
    }

    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    C_TMain* m_main = nullptr;
    C_TNoluBE* m_be = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TBackendPeer m_peer;
};
