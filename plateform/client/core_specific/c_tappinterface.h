#pragma once
#include "c_tmutex.h"
#include "i_appinterface.h"

#include <QList>
#include <QMap>
#include <QString>

// The application's side of the plug-in interface: logging, folders, custom resources,
// pictures of resources, the display scale, script events, opening a file or a link on the
// table, and the registry of the libraries' callbacks, to which it pushes the proxy, the
// language and the scripts' messages. The system loads no library, so the registry stays
// empty unless someone registers.
//
// Threads: GUI thread, except SendProxySettings, which the network check's thread calls
// too, and RegisterCallBack, which a library may call from its own. m_mutex guards the
// registry; the pushes copy what they need under it and call the callbacks outside it, so a
// callback may register another. The trace entries of the pushes never carry the password.
class C_TAppInterface : public dllcommon::I_AppInterface
{
public:
    Q_DISABLE_COPY(C_TAppInterface)
    C_TAppInterface() = default;
    virtual ~C_TAppInterface();

    void LogInfo(const QString& text) override;
    void LogWarning(const QString& text) override;
    void LogError(const QString& text) override;
    // Empty without a custom-resource manager.
    QString GetCustomResourcePath(const QString& name) override;
    // Creates nothing.
    QString GetDataPath(const QString& relative) override;
    QString GetExportPath() override;
    void PostScriptEvent(const QString& first, int number, const QString& second) override;
    // A null callback is stored like any other; ReceiveLuaMessage then reports it.
    void RegisterCallBack(const QString& name, dllcommon::DataCallback* callback) override;
    // Null for no resource, one that is not a picture, or one whose data is not complete
    // yet, which is then asked for.
    QImage GetResourceImage(quint32 id) override;
    // 100 without a main window.
    int GetDPIScaleFactor() override;
    // Only while the local connection is at the table: refused with the scripts' session
    // error 26 while the view follows another user's camera, 27 while the local user stands
    // in the common zone of a room with named zones.
    void OpenUrl(const QUrl& url) override;
    // Every registered callback, in key order.
    void SendProxySettings(const QString& host, quint16 port, const QString& user, const QString& password) override;
    void SendLanguage(const QString& language) override;
    void ReceiveLuaMessage(const QString& name, int number, const QString& text) override;

    // Forgets every registration; the controller's deletion of the managers calls it first.
    void ClearCallbacks();

private:
    QList<dllcommon::DataCallback*> Callbacks() const;

    mutable C_TMutex m_mutex;
    // Keyed by "#" + the library's name; not owned.
    QMap<QString, dllcommon::DataCallback*> m_callbacks TGUARDED_BY(m_mutex);
};
