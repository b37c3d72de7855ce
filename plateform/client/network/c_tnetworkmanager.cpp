#include "c_tnetworkmanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "tguithread.h"
#include "tlog.h"

#include <QMutexLocker>

namespace {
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
void StoreFailedPortCount(C_TMain* main, int count, bool save)
{
    if (IsGuiThread()) {
        main->SetConfOption(kFailedPortCountOption, count, save);
        return;
    }
    main->SetConfString(MakeConfKey(kFailedPortCountOption), QString::number(count), save);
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

C_TNetworkManager::C_TNetworkManager(QObject* parent)
    : QThread(parent)
{
}

C_TNetworkManager::~C_TNetworkManager()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::~C_TNetworkManager"));
}

bool C_TNetworkManager::StopRequested() const
{
    C_TMain* main = C_TMain::Get();
    return main && (main->IsStopRequested() || main->IsStopped());
}

void C_TNetworkManager::Start()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::Start"));
    m_running = true;
    m_recheckTimer.setInterval(m_limits.m_recheckMs);
    m_recheckTimer.setSingleShot(true);
    m_onlineTimer.setInterval(m_limits.m_onlineCheckMs);
    connect(&m_recheckTimer, &QTimer::timeout, this, &C_TNetworkManager::DoReCheck);
    connect(&m_onlineTimer, &QTimer::timeout, this, &C_TNetworkManager::OnlineCheck);
    connect(this, &C_TNetworkManager::NetWorkOffline, this, &C_TNetworkManager::WaitForRecheck);
    if (!HasFullAccess()) CheckAll();
    m_onlineTimer.start();
}

void C_TNetworkManager::Stop()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::Stop"));
}

void C_TNetworkManager::run()
{
}

bool C_TNetworkManager::HasFullAccess() const
{
    return C_TArmedAnswers::Answer<bool>("C_TNetworkManager::HasFullAccess",
                                         m_networkOK && m_dnsOK && m_httpOK && m_httpsOK);
}

void C_TNetworkManager::CheckAll()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::CheckAll"));
}

void C_TNetworkManager::MakeSimpleTest()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::MakeSimpleTest"));
}

bool C_TNetworkManager::PingHttps()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::PingHttps"));
    return false;
}

bool C_TNetworkManager::CheckHttpsAccessFromAnyThread()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::CheckHttpsAccessFromAnyThread"));
    return m_httpsOK;
}

void C_TNetworkManager::FindNetworkConfiguration()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::FindNetworkConfiguration"));
}

void C_TNetworkManager::UseNetworkConf(const S_TNetworkConfiguration&)
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::UseNetworkConf"));
}

int C_TNetworkManager::RankConfigurations(const QList<S_TNetworkConfiguration>&)
{
    return -1;
}

void C_TNetworkManager::ReCheckNow()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::ReCheckNow"));
}

void C_TNetworkManager::ResetOK()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::ResetOK"));
    TLOG1(QStringLiteral("C_TNetworkManager::ResetOK() - stop checking connection"));
    m_networkOK = true;
    m_dnsOK = true;
    m_httpOK = true;
    m_httpsOK = true;
    m_checkOK = true;
    NotifyUI();
}

void C_TNetworkManager::NotifyUI()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::NotifyUI"));
}

void C_TNetworkManager::DoReCheck()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::DoReCheck"));
}

void C_TNetworkManager::OnlineCheck()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::OnlineCheck"));
}

void C_TNetworkManager::WaitForRecheck()
{
    TSTANDIN(QStringLiteral("C_TNetworkManager::WaitForRecheck"));
}

void C_TNetworkManager::updateComplete()
{
    m_interfacesListed = true;
}

C_TNetworkManager::S_TLimits C_TNetworkManager::GetLimits() const
{
    QMutexLocker lock(&m_limitsMutex);
    return m_limits;
}

void C_TNetworkManager::SetProbeTimeoutMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_probeTimeoutMs = ms;
}

void C_TNetworkManager::SetHelperTimeoutMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_helperTimeoutMs = ms;
}

void C_TNetworkManager::SetUpdateTimeoutMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_updateTimeoutMs = ms;
}

void C_TNetworkManager::SetStopWaitMs(int ms)
{
    QMutexLocker lock(&m_limitsMutex);
    m_limits.m_stopWaitMs = ms;
}

// ---- failed ports ------------------------------------------------------------------------

QList<quint16> C_TNetworkManager::GetFailedPorts()
{
    C_TMain* main = C_TMain::Get();
    if (!main) return QList<quint16>();
    QMutexLocker lock(&g_failedPortsMutex);
    return ReadFailedPorts(main);
}

void C_TNetworkManager::AddFailedPort(quint16 port)
{
    // Kept across runs only while HTTPS reaches the back end: then the port, not the whole
    // network, is what failed.
    C_TMain* main = C_TMain::Get();
    if (!main || !CheckHttpsAccessFromAnyThread()) return;
    QMutexLocker lock(&g_failedPortsMutex);
    if (ReadFailedPorts(main).contains(port)) return;
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    main->SetConfString(FailingPortKey(count + 1), QString::number(port));
    StoreFailedPortCount(main, count + 1, false);
}

void C_TNetworkManager::ResetFailedPorts()
{
    TLOG1(QStringLiteral("<NETWORK> C_TNetworkManager::ResetFailedPorts()"));
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    QMutexLocker lock(&g_failedPortsMutex);
    const int count = static_cast<int>(main->GetConfOption(kFailedPortCountOption));
    for (int i = 1; i <= count; ++i) main->RemoveConf(FailingPortKey(i));
    StoreFailedPortCount(main, 0, false);
}
