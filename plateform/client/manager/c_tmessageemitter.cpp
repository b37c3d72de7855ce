#include "c_tmessageemitter.h"

#include "c_tsingleton.h"
#include "i_tmessagereceiver.h"
#include "s_tmessage.h"
#include "tlog.h"

#include <QSet>

void I_TMessageEmitter::Create()
{
    C_TSingleton<C_TMessageEmitter>::Create();
}

I_TMessageEmitter* I_TMessageEmitter::Get()
{
    return C_TSingleton<C_TMessageEmitter>::Get();
}

void I_TMessageEmitter::Delete()
{
    C_TSingleton<C_TMessageEmitter>::Destroy();
}

C_TMessageEmitter::~C_TMessageEmitter()
{
    TLOG3(QStringLiteral("C_TMessageEmitter::~C_TMessageEmitter()"));
}

void C_TMessageEmitter::Subscribe(I_TMessageReceiver* receiver, quint16 type)
{
    if (!receiver) return;
    QList<I_TMessageReceiver*>& list = m_receivers[type];
    if (!list.contains(receiver)) list.append(receiver);
}

void C_TMessageEmitter::Unsubscribe(I_TMessageReceiver* receiver)
{
    for (auto it = m_receivers.begin(); it != m_receivers.end();) {
        it->removeOne(receiver);
        if (it->isEmpty())
            it = m_receivers.erase(it);
        else
            ++it;
    }
}

void C_TMessageEmitter::Emit(S_TMessage* message)
{
    if (!message) return;
    const quint16 type = message->GetType();
    if (!m_receivers.contains(type)) return;
    // Receivers may subscribe or unsubscribe while they handle the message. The list is read
    // afresh each time: one that joins is still called, one that leaves is not, and removing
    // a receiver never makes the next one miss the message (as walking by position would).
    QSet<I_TMessageReceiver*> called;
    for (;;) {
        auto it = m_receivers.constFind(type);
        if (it == m_receivers.constEnd()) return;
        I_TMessageReceiver* next = nullptr;
        for (I_TMessageReceiver* receiver : *it)
            if (!called.contains(receiver)) {
                next = receiver;
                break;
            }
        if (!next) return;
        called.insert(next);
        next->ReceiveMessage(message);
    }
}
