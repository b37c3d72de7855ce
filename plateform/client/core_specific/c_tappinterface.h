#pragma once
#include <QString>

// The interface offered to the helper libraries, which register callbacks by name. The body
// is a stand-in until the helper libraries are built: no library registers, so the
// notifications only record their calls (never the password) in the call trace, and a
// script's message to a library finds none.
class C_TAppInterface
{
public:
    Q_DISABLE_COPY(C_TAppInterface)
    C_TAppInterface() = default;
    ~C_TAppInterface();

    // Slot 11: the proxy in use. Records "C_TAppInterface::SendProxySettings(host,port,user)".
    void SendProxySettings(const QString& host, int port, const QString& user, const QString& password);
    void NotifyLanguage(const QString& language);
    void ClearCallbacks();
    // A script's message (code and text) to the library of that name. No library registers a
    // callback, so every name is unknown: a warning line, nothing delivered.
    void ReceiveLuaMessage(const QString& name, int code, const QString& text);
};
