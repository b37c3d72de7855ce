#pragma once
#include <QString>
#include <QtGlobal>

// A package's bridge to its scripts, as the items call it.
class I_TScriptBridge
{
public:
    virtual ~I_TScriptBridge() = default;
    // Calls the named global Lua function with the item id; the bridge's outcome.
    virtual bool CallPropertyEvent(const QString& function, quint32 itemId) = 0;
};
