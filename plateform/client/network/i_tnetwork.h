#pragma once
#include <QtGlobal>

// A connection to one server as a link: connecting, disconnecting, its status and its kind.
class I_TNetwork
{
public:
    virtual ~I_TNetwork() = default;
    // Connects with a bounded wait; true when connected.
    virtual bool Connect() = 0;
    // Asks for the disconnection; always true.
    virtual bool Disconnect() = 0;
    // The status, or 2 (disconnected) when the link is not actually up.
    virtual qint32 GetStatus() = 0;
    virtual void SetStatus(qint32 status) = 0;
    // Kept for the interface's layout: does nothing.
    virtual void Unused1() = 0;
    // Kept for the interface's layout: false.
    virtual bool Unused2() = 0;
    virtual qint32 GetKind() const = 0;
    // Stores the kind only.
    virtual void SetKind(qint32 kind) = 0;
};
