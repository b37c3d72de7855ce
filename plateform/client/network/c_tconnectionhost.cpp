#include "c_tconnectionhost.h"

#include "c_tbandwitdthmanager.h"
#include "c_teventmanager.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkobserver.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "i_tpackagemanager.h"
#include "tendreasons.h"
#include "tevent.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<I_TConnectionHost> g_installed;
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
    // Reason 4, not immediate: the controller's grace period starts unless an end is pending.
    if (C_TMain* main = C_TMain::Get()) main->RequestEndTable(TEndReason::kDisconnect, false);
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
    TEvent event(type);
    event.m_value = value1;
    event.m_value2 = value2;
    events->PostEvent(event);
}

void C_TConnectionHost::SetServerStatus(const QString& address, bool connected)
{
    // The state's server list has its own lock: connection threads write it directly.
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkState* state = main ? main->GetNetworkState() : nullptr) state->SetServerStatus(address, connected);
}

// The list is the network manager's.
QList<quint16> C_TConnectionHost::GetFailedPorts()
{
    C_TMain* main = C_TMain::Get();
    C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr;
    return network ? network->GetFailedPorts() : QList<quint16>();
}

void C_TConnectionHost::AddFailedPort(quint16 port)
{
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr) network->AddFailedPort(port);
}

void C_TConnectionHost::ResetFailedPorts()
{
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr) network->ResetFailedPorts();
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
    // The saved table opened here instead of fetched: the package's globals around the
    // resource and item loads of the save, the local user in the room, then the table runs.
    C_TMain* main = C_TMain::Get();
    if (!main) return true;
    C_TSaveManager* saves = main->GetSaveManager();
    C_TSave* save = saves ? saves->GetCurrentSave() : nullptr;  // none: the default, no table saved
    const bool saved = save && save->m_loadTable != 0;
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    I_TResourceManager* resources = main->GetResourceManager();
    I_TItemManager* items = main->GetItemManager();

    if (package) package->InitGlobalRes(saved);
    if (resources) resources->ProcessPendingItems();
    if (saved) {
        main->SetPendingLog(QStringLiteral("LOAD_TABLE"), QString::number(save->m_id, 16));
        const QString folder = save->m_folder.isEmpty() ? save->GetFolder() : save->m_folder;
        if (resources) resources->Load(folder);
        if (items) items->Load(folder);
    }
    if (C_TRoom* room = main->GetRoom()) room->CreateSelfUser();
    if (package) package->InitGlobal(saved);
    if (items) items->ProcessPendingItems();
    main->StartTable();
    return true;
}
