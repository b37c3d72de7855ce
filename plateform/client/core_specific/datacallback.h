#pragma once
#include <QString>
#include <QtGlobal>

namespace dllcommon {
// What a plug-in library registers with the application (I_AppInterface::RegisterCallBack):
// the application calls these, in this slot order. The library owns the object.
class DataCallback
{
public:
    // Slot 0: the proxy that passed its check; called on the GUI thread or on the network
    // check's thread.
    virtual void OnProxySettings(const QString& host, quint16 port, const QString& user, const QString& password) = 0;
    // Slot 1: the new interface language. GUI thread.
    virtual void OnLanguage(const QString& language) = 0;
    // Slot 2: a script's message to this library (TSendDllMsg). GUI thread.
    virtual void OnLuaMessage(int number, const QString& text) = 0;

protected:
    ~DataCallback() = default;
};
}  // namespace dllcommon
