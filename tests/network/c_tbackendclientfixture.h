#pragma once
// A fresh controller with a recording GUI and the back-end client, whose requests go to the
// file's fake back end, reset for the case, under the token "tok-1": what the client's request
// tests share. The case's end ends the controller, so a file's cases share one process.
#include "c_tbackendpeer.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "c_tsharedbackendpeer.h"
#include "tcontrollerreset.h"
#include "testsupport.h"

#include <gtest/gtest.h>

class C_TBackEndClientFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }

    C_TBackEndClientFixture() { TestSupport::MarkHome(); }
    // After the derived fixtures' members, which may hold the controller's objects, are gone.
    ~C_TBackEndClientFixture() override { TestSupport::EndController(); }

    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_be = C_TNoluBE::Get();
        ASSERT_NE(m_be, nullptr);
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        m_be->SetAuthToken(QStringLiteral("tok-1"));
        TestSupport::TraceClear();
        TestSupport::TakeLogLines();
    }

    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    C_TMain* m_main = nullptr;
    C_TNoluBE* m_be = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
};
