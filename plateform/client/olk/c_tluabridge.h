#pragma once
#include "i_tscriptbridge.h"

#include <QString>
#include <QVariantList>

// A package's bridge to its scripts. The body is a stand-in until the script host is
// built: it traces its calls, the values joined with ",". In the program a property event
// answers true (handled).
class C_TLUABridge : public I_TScriptBridge
{
public:
    Q_DISABLE_COPY(C_TLUABridge)
    C_TLUABridge() = default;
    ~C_TLUABridge() override;

    void Start();
    // Records "C_TLUABridge::PlateformCallBack(<name>,<value>,...)".
    void PlateformCallBack(const QString& name, const QVariantList& values);
    void TryToQuit(bool quit);
    void ProjectorUpdate(int x, int y, bool shown);
    // Records "C_TLUABridge::SessionError(<code>)".
    void SessionError(int code);
    // The session has started: the bridge becomes global. Records "C_TLUABridge::SetGlobal".
    void SetGlobal();
    // Records "C_TLUABridge::CallPropertyEvent(<function>,<item id>)"; answers true.
    bool CallPropertyEvent(const QString& function, quint32 itemId) override;
};
