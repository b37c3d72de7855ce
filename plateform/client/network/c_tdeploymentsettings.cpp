/*
 * Supplies the back-end settings as one set of values, built on first use and then kept in a
 * process-wide store. Each getter goes through Current(), which copies the stored set or, when
 * none is loaded, starts from the compiled-in values, lays the override file's accepted values
 * over them and reads the certificates last, from whichever CA path won. Refused values are logged
 * and leave their built-in counterpart standing. A mutex guards the store but is not held while
 * files are read and log lines written. Reload() only marks the store stale, so the next getter
 * does the reading.
 */
#include "c_tdeploymentsettings.h"

#include "tdeployment.h"
#include "tlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {
// The refusal text in ApplyOverride() spells this limit out as "1 to 10", so change the two
// together.
constexpr int kMaxHosts = 10;

struct S_TSettings
{
    QStringList apiHosts;
    QString apiUser;
    QString apiPassword;
    QString extraCaFile;
    QString webManagerHost;
    QList<QSslCertificate> extraCaCertificates;
};

// The same rule as the build's generator applies to the built-in list.
bool IsHostText(const QString& host)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?$"));
    return pattern.match(host).hasMatch();
}

QString AbsolutePath(const QString& path, const QString& baseFolder)
{
    // Empty means that no file is set and must stay empty: resolved against the folder, it would
    // turn into the folder's own path.
    if (path.isEmpty()) return QString();
    return QFileInfo(path).isAbsolute() ? path : QDir(baseFolder).absoluteFilePath(path);
}

// Needs the QCoreApplication to exist already, because a relative CA path is resolved against the
// program's folder.
S_TSettings BuiltIn()
{
    S_TSettings s;
    for (int i = 0; i < TDeployment::kApiHostCount; ++i) s.apiHosts << QString::fromLatin1(TDeployment::kApiHosts[i]);
    s.apiUser = QString::fromLatin1(TDeployment::kApiUser);
    s.apiPassword = QString::fromLatin1(TDeployment::kApiPassword);
    s.webManagerHost = QString::fromLatin1(TDeployment::kWebManagerHost);
    s.extraCaFile = AbsolutePath(QString::fromLatin1(TDeployment::kExtraCaFile), QCoreApplication::applicationDirPath());
    return s;
}

// Lays the file's back-end values over the built-in ones; every refusal is one ERROR line.
void ApplyOverride(const QString& path, S_TSettings& s)
{
    const QString tag = QStringLiteral("C_TDeploymentSettings::Load() > ") + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(tag + QStringLiteral(" cannot be read, the built-in settings are used"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        TLOG_ERROR(tag + QStringLiteral(" is not a JSON object, the built-in settings are used"));
        return;
    }
    const QJsonObject root = document.object();
    TLOG1(tag);

    if (root.contains(QStringLiteral("api_hosts"))) {
        const QJsonArray array = root.value(QStringLiteral("api_hosts")).toArray();
        QStringList hosts;
        // A value that is not an array reads as an empty one, so it fails this size test as well.
        // One bad entry refuses the whole list: of three hosts with one malformed, none is taken.
        bool valid = array.size() >= 1 && array.size() <= kMaxHosts;
        for (const QJsonValue& value : array) {
            if (!value.isString() || !IsHostText(value.toString())) valid = false;
            hosts << value.toString();
        }
        // An empty pool would leave the host choice nothing to choose from.
        if (valid)
            s.apiHosts = hosts;
        else
            TLOG_ERROR(tag + QStringLiteral(" > api_hosts must hold 1 to 10 host names, the built-in hosts are used"));
    }

    // A missing key leaves the target as it was without a log line; a value of another type leaves
    // it too, but is logged. The log line names the key and never the value, which matters for the
    // password.
    const auto takeText = [&](const char* key, QString& target) {
        const QString name = QLatin1String(key);
        if (!root.contains(name)) return;
        const QJsonValue value = root.value(name);
        if (value.isString())
            target = value.toString();
        else
            TLOG_ERROR(tag + QStringLiteral(" > ") + name + QStringLiteral(" is not a text, the built-in value is used"));
    };
    // Checked on a copy, so that a refused name never reaches the settings.
    QString user = s.apiUser;
    takeText("api_user", user);
    if (user.contains(QLatin1Char(':')) || user.isEmpty())
        TLOG_ERROR(tag + QStringLiteral(" > api_user must be a text without a colon, the built-in value is used"));
    else
        s.apiUser = user;
    // No further check here: an empty password in the file is accepted and replaces the built-in
    // one.
    takeText("api_password", s.apiPassword);
    QString webHost = s.webManagerHost;
    takeText("web_manager_host", webHost);
    if (IsHostText(webHost))
        s.webManagerHost = webHost;
    else
        TLOG_ERROR(tag + QStringLiteral(" > web_manager_host is not a host name, the built-in value is used"));
    QString caFile;
    // Without this test a file lacking the key would overwrite the built-in path with the empty
    // caFile.
    if (root.contains(QStringLiteral("extra_ca_file"))) {
        takeText("extra_ca_file", caFile);
        // Relative to the settings file, not to the program: "certs/ca.pem" named in
        // /etc/app/settings.json becomes /etc/app/certs/ca.pem.
        s.extraCaFile = AbsolutePath(caFile, QFileInfo(path).absolutePath());
    }
}

void LoadCertificates(S_TSettings& s)
{
    if (s.extraCaFile.isEmpty()) return;
    QFile file(s.extraCaFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // PEM goes first and may yield several certificates; DER is tried on the same bytes only
        // when PEM yields none.
        s.extraCaCertificates = QSslCertificate::fromData(bytes, QSsl::Pem);
        if (s.extraCaCertificates.isEmpty()) s.extraCaCertificates = QSslCertificate::fromData(bytes, QSsl::Der);
    }
    // A file that could not be opened ends here too, with the list still empty.
    if (s.extraCaCertificates.isEmpty())
        TLOG_ERROR(QStringLiteral("C_TDeploymentSettings::Load() > extra CA file ") + s.extraCaFile
                   + QStringLiteral(" holds no certificate, only the system's are trusted"));
}

struct S_TStore
{
    QMutex mutex;
    bool loaded = false;  // guarded by mutex
    S_TSettings settings; // guarded by mutex
};

S_TStore& Store()
{
    static S_TStore* store = new S_TStore();  // never destroyed: late readers at exit
    return *store;
}

// Returns a copy, so callers keep a consistent set whatever a later Reload() does. Two threads may
// both find nothing loaded and both read the files.
S_TSettings Current()
{
    S_TStore& store = Store();
    {
        QMutexLocker lock(&store.mutex);
        if (store.loaded) return store.settings;
    }
    // Loaded outside the lock: the log lines of a refusal must not run under it.
    S_TSettings s = BuiltIn();
    const QString path = qEnvironmentVariable(C_TDeploymentSettings::kOverrideVariable);
    if (!path.isEmpty()) ApplyOverride(path, s);
    LoadCertificates(s);
    QMutexLocker lock(&store.mutex);
    // Another thread may have finished first; its set stays and this one is dropped, so both
    // callers return the same values.
    if (!store.loaded) {
        store.settings = s;
        store.loaded = true;
    }
    return store.settings;
}
}  // namespace

// Each getter takes its own copy of the store, so two calls with a Reload() between them can
// answer from different loads.
QStringList C_TDeploymentSettings::GetApiHosts()
{
    return Current().apiHosts;
}

QString C_TDeploymentSettings::GetApiUser()
{
    return Current().apiUser;
}

QString C_TDeploymentSettings::GetApiPassword()
{
    return Current().apiPassword;
}

// The path is given even when the file could not be read or held no certificate.
QString C_TDeploymentSettings::GetExtraCaFile()
{
    return Current().extraCaFile;
}

QList<QSslCertificate> C_TDeploymentSettings::GetExtraCaCertificates()
{
    return Current().extraCaCertificates;
}

// Nothing is read here: the old values stay in the store, unused, until the next getter replaces
// them.
void C_TDeploymentSettings::Reload()
{
    S_TStore& store = Store();
    QMutexLocker lock(&store.mutex);
    store.loaded = false;
}

QString C_TDeploymentSettings::GetWebManagerHost()
{
    return Current().webManagerHost;
}
