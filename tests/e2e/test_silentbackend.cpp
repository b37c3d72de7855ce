// The real program against a back end that accepts connections and never answers: a stop
// asked by SIGTERM or SIGINT ends the pending request's wait at once, so the program ends
// within 5 s with the usual shutdown lines, whatever time-out that request had.
#include "c_tstoredsignintest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

namespace {
// The bound the program's end must keep after the signal; not a timing of this test.
constexpr int kExitBoundMs = 5000;
}  // namespace

class SilentBackEnd : public C_TStoredSignInTest
{
};

TEST_F(SilentBackEnd, AStopSignalEndsTheProgramWithinFiveSecondsWhateverRequestWaits)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        // Every API host is a listener that takes the connections and says nothing.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        const QString host = QStringLiteral("127.0.0.1:") + QString::number(silent.serverPort());
        TestSupport::WriteFile(Data("CustomConf/network.conf"),
                               QJsonDocument(QJsonObject{{"hosts", QJsonArray{host}}}).toJson(QJsonDocument::Compact));

        const int run = m_runner->Start();
        ASSERT_TRUE(silent.waitForNewConnection(60000)) << m_runner->ReadLog().toStdString();
        QTcpSocket* held = silent.nextPendingConnection();
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(m_runner->WaitForLogLine(QStringLiteral(" start synchronous"))) << m_runner->ReadLog().toStdString();
        const int before = m_runner->ReadLog().count(QStringLiteral("C_TMain::Stop() Called"));

        EXPECT_EQ(m_runner->Signal(run, signalNumber, kExitBoundMs), 0) << m_runner->ReadLog().toStdString();
        const QString log = m_runner->ReadLog();
        EXPECT_EQ(log.count(QStringLiteral("C_TMain::Stop() Called")), before + 1);
        EXPECT_TRUE(log.contains(QStringLiteral("C_TMain::DeleteComponents() Called")));
        EXPECT_TRUE(log.contains(QStringLiteral(" <SIGNIFICANT> C_TMain::Shut() > Shut")));
        // The pending request was given up, not timed out.
        EXPECT_FALSE(log.contains(QStringLiteral("http timeout"))) << log.toStdString();
        delete held;
    }
}
