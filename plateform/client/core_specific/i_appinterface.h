#pragma once
#include <QImage>
#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace dllcommon {
class DataCallback;

// The fixed interface the application offers plug-in libraries. A library relies on the slot
// order and the signatures, so neither changes; there is no virtual destructor, and nobody
// deletes the object through this interface.
class I_AppInterface
{
public:
    // Slots 0 to 2: "DLL > " + text at LOG1, WARNING and ERROR.
    virtual void LogInfo(const QString& text) = 0;
    virtual void LogWarning(const QString& text) = 0;
    virtual void LogError(const QString& text) = 0;
    // Slot 3: the file of that custom resource in the current theme.
    virtual QString GetCustomResourcePath(const QString& name) = 0;
    // Slot 4: the per-user data folder followed by the text unchanged.
    virtual QString GetDataPath(const QString& relative) = 0;
    // Slot 5: today's export folder, created when missing.
    virtual QString GetExportPath() = 0;
    // Slot 6: the scripts' "DllMessage" (text, number, text).
    virtual void PostScriptEvent(const QString& first, int number, const QString& second) = 0;
    // Slot 7: the callback of the library of that name; the first registration holds.
    virtual void RegisterCallBack(const QString& name, DataCallback* callback) = 0;
    // Slot 8: the picture of an image resource; null until its data is complete.
    virtual QImage GetResourceImage(quint32 id) = 0;
    // Slot 9: the main window's display scale in percent.
    virtual int GetDPIScaleFactor() = 0;
    // Slot 10: a file or a link brought onto the running table as if dropped.
    virtual void OpenUrl(const QUrl& url) = 0;
    // Slots 11 to 13: what the application pushes to the registered callbacks.
    virtual void SendProxySettings(const QString& host, quint16 port, const QString& user, const QString& password) = 0;
    virtual void SendLanguage(const QString& language) = 0;
    virtual void ReceiveLuaMessage(const QString& name, int number, const QString& text) = 0;

protected:
    ~I_AppInterface() = default;
};
}  // namespace dllcommon
