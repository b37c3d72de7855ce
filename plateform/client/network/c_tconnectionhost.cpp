#include "c_tconnectionhost.h"

#include "c_tbandwitdthmanager.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkobserver.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_tpackage.h"
#include "c_troom.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "i_titemmanager.h"
#include "i_tpackagemanager.h"
#include "i_tresourcemanager.h"
#include "tevent.h"
#include "tguithread.h"
#include "tlog.h"

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>

namespace {
QAtomicPointer<I_TConnectionHost> g_installed;

constexpr int kFailedPortCountOption = 28;  // NB_FAILED_PORT

// Guards the failing-port record in the option store (the count, option 28, and the
// "FailingPort<n>" keys it numbers): connections add to it from their own threads, so a
// count and the key it numbers change together. Taken before the store's own lock.
QMutex g_failedPortsMutex;

QString FailingPortKey(int index)
{
    return QStringLiteral("FailingPort") + QString::number(index);
}

// g_failedPortsMutex held. The count is stored at once, so that the next failure numbers
// after it; the option's side effects run on the GUI thread, as every option's do.
void StoreFailedPortCount(C_TMain* main, int count)
{
    if (IsGuiThread()) {
        main->SetConfOption(kFailedPortCountOption, count);
        return;
    }
    main->SetConfString(MakeConfKey(kFailedPortCountOption), QString::number(count));
    PostToGuiThread([] {
        QMutexLocker lock(&g_failedPortsMutex);
        if (C_TMain* main = C_TMain::Get())
            main->SetConfOption(kFailedPortCountOption, static_cast<int>(main->GetConfOption(kFailedPortCountOption)));
    });
}

// g_failedPortsMutex held.
QList<quint16> ReadFailedPorts(C_TMain* main)
{
    QList<quint16> ports;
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
    if (C_TMain* main = C_TMain::Get()) main->RequestEndTable(4, false);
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
    C_TMain* main = C_TMain::Get();
    if (!main) return QList<quint16>();
    QMutexLocker lock(&g_failedPortsMutex);
    return ReadFailedPorts(main);
}

void C_TConnectionHost::AddFailedPort(quint16 port)
{
    // Kept across runs only while HTTPS reaches the back end: then the port, not the whole
    // network, is what failed.
    C_TMain* main = C_TMain::Get();
    C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr;
    if (!network || !network->m_httpsOK) return;
    QMutexLocker lock(&g_failedPortsMutex);
    if (ReadFailedPorts(main).contains(port)) return;
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    main->SetConfString(FailingPortKey(count + 1), QString::number(port));
    StoreFailedPortCount(main, count + 1);
}

void C_TConnectionHost::ResetFailedPorts()
{
    TLOG1(QStringLiteral("<NETWORK> C_TNetworkManager::ResetFailedPorts()"));
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    QMutexLocker lock(&g_failedPortsMutex);
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    for (int i = 1; i <= count; ++i) main->RemoveConf(FailingPortKey(i));
    StoreFailedPortCount(main, 0);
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
