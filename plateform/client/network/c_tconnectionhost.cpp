#include "c_tconnectionhost.h"

#include "c_tbandwitdthmanager.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkobserver.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "tevent.h"
#include "tlog.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<I_TConnectionHost> g_installed;

constexpr int kFailedPortCountOption = 28;  // NB_FAILED_PORT

QString FailingPortKey(int index)
{
    return QStringLiteral("FailingPort") + QString::number(index);
}
}  // namespace

I_TConnectionHost* C_TConnectionHost::Get()
{
    static C_TConnectionHost s_host;
    I_TConnectionHost* host = g_installed.loadAcquire();
    return host ? host : &s_host;
}

void C_TConnectionHost::Set(I_TConnectionHost* host)
{
    g_installed.storeRelease(host);
}

bool C_TConnectionHost::IsUnpluggedMode()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsUnpluggedMode();
}

bool C_TConnectionHost::IsLeavingTable()
{
    // The controller's table-ended flag: set when it ends its table, cleared by its reset.
    C_TMain* main = C_TMain::Get();
    return main && main->IsTableEnded();
}

bool C_TConnectionHost::IsInAMeeting()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsInTable();
}

quint32 C_TConnectionHost::GetConfOption(int n)
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetConfOption(n) : 0;
}

QString C_TConnectionHost::GetConfString(const QString& key)
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetConfString(key) : QString();
}

void C_TConnectionHost::RequestDisconnectionEnd()
{
    // The controller's disconnection grace period: the loss time takes the current tick
    // time unless an end is already recorded or a loss is already counting.
    C_TMain* main = C_TMain::Get();
    if (!main || main->GetPendingEndReason() != 0 || main->GetDisconnectionTime() != 0) return;
    main->SetDisconnectionTime(qMax<qint64>(1, main->GetLast40msMark()));
}

void C_TConnectionHost::LogInfo(const QString& key, const QString& value)
{
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(key, value, false);
}

void C_TConnectionHost::ReCheckNetwork()
{
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr) network->ReCheckNow();
}

void C_TConnectionHost::PostScriptEvent(int type, int value1, int value2)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event;
    event.m_type = type;
    event.m_int = value1;
    event.m_int2 = value2;
    events->PostEvent(event);
}

void C_TConnectionHost::SetServerStatus(const QString& address, bool connected)
{
    // The state's server list has its own lock: connection threads write it directly.
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkState* state = main ? main->GetNetworkState() : nullptr) state->SetServerStatus(address, connected);
}

QList<quint16> C_TConnectionHost::GetFailedPorts()
{
    QList<quint16> ports;
    C_TMain* main = C_TMain::Get();
    if (!main) return ports;
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    for (int i = 1; i <= count; ++i) {
        const QString text = main->GetConfString(FailingPortKey(i));
        bool ok = false;
        const uint port = text.toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            TLOG1(QStringLiteral("C_TNetworkManager::GetFailedPorts() > ") + FailingPortKey(i)
                  + QStringLiteral(" is not a port: ") + text);
            continue;
        }
        if (!ports.contains(static_cast<quint16>(port))) ports.append(static_cast<quint16>(port));
    }
    return ports;
}

void C_TConnectionHost::AddFailedPort(quint16 port)
{
    // Kept across runs only while HTTPS reaches the back end: then the port, not the whole
    // network, is what failed.
    C_TMain* main = C_TMain::Get();
    C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr;
    if (!network || !network->m_httpsOK) return;
    if (GetFailedPorts().contains(port)) return;
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    main->SetConfString(FailingPortKey(count + 1), QString::number(port));
    main->SetConfOption(kFailedPortCountOption, count + 1);
}

void C_TConnectionHost::ResetFailedPorts()
{
    TLOG1(QStringLiteral("<NETWORK> C_TNetworkManager::ResetFailedPorts()"));
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    for (int i = 1; i <= count; ++i) main->RemoveConf(FailingPortKey(i));
    main->SetConfOption(kFailedPortCountOption, 0);
}

I_TNetworkObserver* C_TConnectionHost::GetObserver(qint32 kind)
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetObserver(C_TBandwitdthManager::ObserverIndexForKind(kind)) : nullptr;
}

qint32 C_TConnectionHost::GetObserverRtt(qint32 kind)
{
    // Every kind maps to an existing channel, so the manager's "no channel" answer never shows.
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetRtt(C_TBandwitdthManager::ObserverIndexForKind(kind)) : 0;
}

quint32 C_TConnectionHost::GetStreamWireSize(quint32 frameBytes)
{
    return C_TBandwitdthManager::GetStreamWireSize(frameBytes);
}

bool C_TConnectionHost::OpenLocalTable()
{
    // Starting the table is what the controller offers of the local opening so far.
    if (C_TMain* main = C_TMain::Get()) main->SetTableRunning(true);
    return true;
}
