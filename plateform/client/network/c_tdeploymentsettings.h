#pragma once
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

// The back-end values of the deployment settings as the program uses them: the built-in ones
// of config/deployment.json (tdeployment.h), or, when the environment variable
// QELLAN_DEPLOYMENT_JSON names a file of the same format, that file's "api_hosts", "api_user",
// "api_password", "extra_ca_file" and "web_manager_host" (a value it lacks, or one it holds in a refused form,
// keeps the built-in one). The other constants are compiled in and never read at run time.
// Read once, on first use, from any thread.
class C_TDeploymentSettings
{
public:
    static constexpr const char* kOverrideVariable = "QELLAN_DEPLOYMENT_JSON";

    // 1 to 10 host texts, each a host name or an IP literal, optionally followed by ":port".
    static QStringList GetApiHosts();
    static QString GetApiUser();
    // Never logged.
    static QString GetApiPassword();
    // The web manager's host (a host name, optionally ":port"), the start of room links.
    static QString GetWebManagerHost();
    // Absolute path of the extra CA file; "" when none is set.
    static QString GetExtraCaFile();
    // The certificates of the extra CA file; empty when none is set or the file holds none
    // (the latter logged once per load).
    static QList<QSslCertificate> GetExtraCaCertificates();

    // Reads the settings again: the variable or the file it names changed (tests).
    static void Reload();

private:
    C_TDeploymentSettings() = delete;
};
