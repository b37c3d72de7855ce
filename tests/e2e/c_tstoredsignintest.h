#pragma once
// The real program with stored credentials against the fake back end: a HOME of its own,
// the back end's address in network.conf, the peer's test CA in the deployment settings.
#include "c_tbackendpeer.h"
#include "c_tprogramrunner.h"
#include "c_ttempfoldertest.h"
#include "tconffiles.h"
#include "tsigninworld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

class C_TStoredSignInTest : public C_TTempFolderTest
{
protected:
    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        ASSERT_TRUE(m_peer.Start()) << m_peer.ErrorText().toStdString();
        ASSERT_FALSE(m_peer.UseDeploymentCopy().isEmpty());  // the program inherits the setting
        ASSERT_TRUE(m_peer.SetWorld(TestSupport::SignInWorld()));
        m_runner = std::make_unique<C_TProgramRunner>(m_root);

        const QByteArray network =
            QJsonDocument(QJsonObject{{"hosts", QJsonArray{m_peer.Host()}}}).toJson(QJsonDocument::Compact);
        TestSupport::WriteFile(Data("CustomConf/network.conf"), network);
        ASSERT_TRUE(
            TestSupport::WriteConf(ClientConf(), {{"Login", "ann@example.test"}, {"Pswd", "Secret12"}, {"#8#", "1"}}));
    }

    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    QString Data(const QString& relative) const { return m_runner->UserDataFolder() + relative; }
    QString ClientConf() const { return Data("nolu.client.conf"); }

    C_TBackendPeer m_peer;
    std::unique_ptr<C_TProgramRunner> m_runner;
};
