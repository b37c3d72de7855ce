#pragma once
#include <QtGlobal>

class I_TMessageReceiver;
class S_TMessage;

// The one place where managers register for protocol message types and where the channel
// clients hand each received message over for distribution.
class I_TMessageEmitter
{
public:
    virtual ~I_TMessageEmitter() = default;
    virtual void Subscribe(I_TMessageReceiver* receiver, quint16 type) = 0;
    virtual void Unsubscribe(I_TMessageReceiver* receiver) = 0;
    virtual void Emit(S_TMessage* message) = 0;

    // Makes the process-wide emitter unless it exists.
    static void Create();
    // Null before Create and after Delete.
    static I_TMessageEmitter* Get();
    static void Delete();
};
