#pragma once
// A controller signed in against the fake back end (tests/peers/backend.py, started here) with
// an account that has no contact room, so that its update step makes no request: the set-up
// of the benchmarks that measure a signed-in client.
#include "benchreply.h"
#include "benchsupport.h"
#include "../tests/support/tscriptbundles.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "tapihostpool.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace BenchSupport {
struct S_TSignedIn
{
    S_TSignedIn()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        backend.Start(dir.path() + QStringLiteral("/backend"));
        control = QStringLiteral("http://127.0.0.1:") +
                  QString::number(backend.info.value(QStringLiteral("control_port")).toInt());
        // The built-in account without its contact room: no contact server to retry.
        const QJsonObject ann{{"email", "ann@example.test"},
                              {"password", "Secret12"},
                              {"id", "u1"},
                              {"key", "1a2b"},
                              {"token", "tok-1"},
                              {"nickname", "ann"},
                              {"firstname", "Ann"},
                              {"lastname", "Lee"},
                              {"contact_room", ""},
                              {"confirmed_at", "2024-01-02T10:00:00Z"},
                              {"confirmation_sent_at", "2024-01-01T10:00:00Z"},
                              {"contacts", QJsonArray()}};
        Control(QStringLiteral("/world"), QJsonObject{{"accounts", QJsonArray{ann}}});

        // "Main" runs from the test script bundle, as a built client runs its home package.
        if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR"))
            qputenv("QELLAN_BINARY_DIR", (QCoreApplication::applicationDirPath() + QStringLiteral("/..")).toUtf8());
        if (!TestSupport::InstallTestScriptBundle())
            qFatal("no test script bundle in %s", qPrintable(TestSupport::TestBundleDir()));
        main = C_TMain::Create();
        main->Init();
        SetApiHosts({backend.host});
        main->AttachGUI(nullptr, nullptr, true, false, true);
        {
            main->Start();
            if (C_TLoginManager* login = C_TLoginManager::GetInstance())
                login->RequestLogin(QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));
            // Past the sign-in's own follow-ups.
            for (int i = 0; i < 100; ++i) main->Update();
        }
    }

    bool SignedIn() const
    {
        C_TLoginManager* login = C_TLoginManager::GetInstance();
        return main->IsOnline() && login && login->IsLoggedIn();
    }

    void Control(const QString& path, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(control + path));
        request.setRawHeader("Content-Type", "application/json");
        FinishReply(controlAccess.post(request, QJsonDocument(body).toJson()));
    }

    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    QString control;
    QNetworkAccessManager controlAccess;
    C_TMain* main = nullptr;
};

}  // namespace BenchSupport
