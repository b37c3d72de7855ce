#pragma once
#include <QtGlobal>

// The remote-control callback object that a remote-control library would be handed: it holds
// the id its initialiser gave (0 after construction) and a value. The body is a stand-in
// until the helper libraries are built: Notify records its call in the call trace and does
// nothing else; no library ever asks for the capture rectangle or scale.
//
// Threads: GUI thread.
class C_TDllRemoteControl
{
public:
    Q_DISABLE_COPY(C_TDllRemoteControl)
    C_TDllRemoteControl() = default;
    ~C_TDllRemoteControl() = default;

    // The id becomes the given one and the value 0.
    void SetId(qint32 id);
    // Id and value back to 0.
    void Reset();
    bool HasId(qint32 id) const { return id == m_id; }
    // Records "C_TDllRemoteControl::Notify(<id>)".
    void Notify();

private:
    qint32 m_id = 0;
    qint32 m_value = 0;
};
