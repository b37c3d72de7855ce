/*
 * Runs an external helper program under a time limit and reports on the system's network
 * configurations. RunHelper starts the program named by HelperPath and watches it in short slices
 * until it ends, the time is up or the caller's stop function says so. Configurations gives either
 * the installed source or the built-in one, which turns Qt's bearer objects into plain
 * S_TNetworkConfiguration records, so callers never handle the Qt types. The helper path is shared
 * under a mutex and the installed source through an atomic pointer.
 */
#include "c_tnetworkhelper.h"

#include "c_tpathmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>

// Bearer management is deprecated in Qt 5.15 but still the one way to list the system's
// network configurations; this is the only file that uses it.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfiguration>
#include <QNetworkConfigurationManager>

namespace {
constexpr int kSliceMs = 20;  // how often a wait looks at its stop condition

QMutex g_pathMutex;
QString g_helperPath;  // guarded by g_pathMutex; empty: the application folder's
std::atomic<I_TNetworkConfigurations*> g_configurations{nullptr};

// The 3G family (WCDMA, HSPA, CDMA2000, EVDO) is folded into k3G and LTE into k4G. Bearers without
// a case, such as Bluetooth, become kOther; their own name survives in m_bearerTypeName.
S_TNetworkConfiguration::E_TBearer BearerOf(QNetworkConfiguration::BearerType type)
{
    switch (type) {
    case QNetworkConfiguration::BearerEthernet: return S_TNetworkConfiguration::kEthernet;
    case QNetworkConfiguration::BearerWLAN: return S_TNetworkConfiguration::kWLAN;
    case QNetworkConfiguration::Bearer2G: return S_TNetworkConfiguration::k2G;
    case QNetworkConfiguration::Bearer3G:
    case QNetworkConfiguration::BearerWCDMA:
    case QNetworkConfiguration::BearerHSPA:
    case QNetworkConfiguration::BearerCDMA2000:
    case QNetworkConfiguration::BearerEVDO: return S_TNetworkConfiguration::k3G;
    case QNetworkConfiguration::Bearer4G:
    case QNetworkConfiguration::BearerLTE: return S_TNetworkConfiguration::k4G;
    default: break;
    }
    return S_TNetworkConfiguration::kOther;
}

S_TNetworkConfiguration::E_TPurpose PurposeOf(QNetworkConfiguration::Purpose purpose)
{
    switch (purpose) {
    case QNetworkConfiguration::PublicPurpose: return S_TNetworkConfiguration::kPublic;
    case QNetworkConfiguration::PrivatePurpose: return S_TNetworkConfiguration::kPrivate;
    case QNetworkConfiguration::ServiceSpecificPurpose: return S_TNetworkConfiguration::kServiceSpecific;
    default: break;
    }
    return S_TNetworkConfiguration::kUnknown;
}

S_TNetworkConfiguration Record(const QNetworkConfiguration& configuration)
{
    S_TNetworkConfiguration record;
    // With no usable configuration the record keeps its default values, so callers get a record
    // rather than an error.
    if (!configuration.isValid()) return record;
    record.m_name = configuration.name();
    record.m_bearer = BearerOf(configuration.bearerType());
    record.m_bearerTypeName = configuration.bearerTypeName();
    record.m_purpose = PurposeOf(configuration.purpose());
    // False for the other configuration types Qt knows, such as service networks.
    record.m_internetAccessPoint = configuration.type() == QNetworkConfiguration::InternetAccessPoint;
    return record;
}

// Qt's bearer management. Each call makes its own configuration manager on the calling
// thread, since the manager belongs to the thread that made it.
class C_TSystemConfigurations final : public I_TNetworkConfigurations
{
public:
    S_TNetworkConfiguration DefaultConfiguration() override
    {
        QNetworkConfigurationManager manager;
        return Record(manager.defaultConfiguration());
    }

    bool UpdateConfigurations(int timeoutMs, const std::function<bool()>& stop) override
    {
        QNetworkConfigurationManager manager;
        // Direct: the flag is the waiting thread's own, whichever thread completes the update.
        auto completed = std::make_shared<std::atomic<bool>>(false);
        // Connected before the update is requested, so a completion that comes at once is not
        // missed.
        QObject::connect(&manager, &QNetworkConfigurationManager::updateCompleted, &manager,
                         [completed] { completed->store(true); }, Qt::DirectConnection);
        manager.updateConfigurations();
        QElapsedTimer clock;
        clock.start();
        while (!completed->load()) {
            // Looked at before any event is processed: with a limit of 0 the answer is false
            // unless the update has completed already. The stop function is optional and runs on
            // the calling thread.
            if (clock.elapsed() >= timeoutMs || (stop && stop())) return false;
            // The manager's results may arrive as events of this thread, so they have to be
            // processed while waiting. Other handlers of the thread can therefore run inside this
            // call.
            QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
            // processEvents returns as soon as nothing is pending, so without this 5 ms pause the
            // loop would keep a processor busy.
            if (!completed->load()) QThread::msleep(kSliceMs / 4);
        }
        return true;
    }

    QList<S_TNetworkConfiguration> ActiveConfigurations() override
    {
        QNetworkConfigurationManager manager;
        QList<S_TNetworkConfiguration> list;
        for (const QNetworkConfiguration& configuration : manager.allConfigurations(QNetworkConfiguration::Active))
            list.append(Record(configuration));
        return list;
    }
};
}  // namespace
QT_WARNING_POP

C_TNetworkHelper::S_TRunResult C_TNetworkHelper::RunHelper(int timeoutMs, const std::function<bool()>& stop)
{
    S_TRunResult result;
    QProcess process;
    process.setProgram(HelperPath());
    // The helper's output goes straight to this program's own output channels; nothing is
    // collected here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::NotOpen);
    // Waits without a limit until the start has succeeded or failed; the clock for timeoutMs
    // begins only after it. A failed start returns the untouched result.
    if (!process.waitForStarted(-1)) return result;

    // Short slices on real time, so a stop is noticed soon whatever the limit.
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (!ended) {
        if (clock.elapsed() >= timeoutMs || (stop && stop())) break;
        // With a limit of 1000 ms and 990 gone the slice is 10 ms, otherwise at most 20. The lower
        // bound of 1 matters when the limit passes between the check above and this line: a
        // negative value would make waitForFinished wait forever.
        const int slice = static_cast<int>(qMin<qint64>(kSliceMs, qMax<qint64>(1, timeoutMs - clock.elapsed())));
        // waitForFinished also returns false for a process that has already ended, so the state is
        // tested as well.
        ended = process.waitForFinished(slice) || process.state() == QProcess::NotRunning;
    }
    if (!ended) {
        process.kill();
        process.waitForFinished(-1);  // reaps it
        result.m_killed = true;
        return result;
    }
    result.m_ended = true;
    // A crashed helper has no meaningful exit code and is reported as ended with -1.
    result.m_exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString C_TNetworkHelper::HelperPath()
{
    {
        // The lock covers only the copy of the path and is released before the path manager is
        // called.
        QMutexLocker lock(&g_pathMutex);
        if (!g_helperPath.isEmpty()) return g_helperPath;
    }
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString folder = paths ? paths->GetAppFolder() : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return folder + QStringLiteral("NoluNetwork");
}

// Takes effect at the next RunHelper, since a running helper has already been started; an empty
// path brings back the one in the application folder.
void C_TNetworkHelper::SetHelperPath(const QString& path)
{
    QMutexLocker lock(&g_pathMutex);
    g_helperPath = path;
}

I_TNetworkConfigurations* C_TNetworkHelper::Configurations()
{
    static C_TSystemConfigurations s_system;
    I_TNetworkConfigurations* installed = g_configurations.load(std::memory_order_acquire);
    // Pairs with the release in SetConfigurations: a thread that sees the new pointer also sees
    // the object as it was set up before it was installed.
    return installed ? installed : &s_system;
}

// Only the pointer is stored and nothing is deleted here, so the object must outlive every caller
// still using it; null brings back the built-in source.
void C_TNetworkHelper::SetConfigurations(I_TNetworkConfigurations* configurations)
{
    g_configurations.store(configurations, std::memory_order_release);
}
