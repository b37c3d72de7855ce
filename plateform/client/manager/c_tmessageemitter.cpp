#include "c_tmessageemitter.h"

#include "c_tsingleton.h"
#include "i_tmessagereceiver.h"
#include "s_tmessage.h"
#include "tguithread.h"
#include "tlog.h"

#include <QVarLengthArray>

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
    TASSERT_GUI_THREAD();
    if (!receiver) return;
    QList<I_TMessageReceiver*>& list = m_receivers[type];
    if (list.contains(receiver)) return;
    list.append(receiver);
    ++m_generation;
}

void C_TMessageEmitter::Unsubscribe(I_TMessageReceiver* receiver)
{
    TASSERT_GUI_THREAD();
    for (auto it = m_receivers.begin(); it != m_receivers.end();) {
        if (it->removeOne(receiver)) ++m_generation;
        if (it->isEmpty())
            it = m_receivers.erase(it);
        else
            ++it;
    }
}

void C_TMessageEmitter::Emit(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    const quint16 type = message->GetType();
    if (!m_receivers.contains(type)) return;
    // Receivers may subscribe or unsubscribe while they handle the message: one that joins is
    // still called, one that leaves is not, and removing a receiver never makes the next one
    // miss the message (as walking by position would). While nobody changes the lists, the
    // walk goes by position; after a change it looks for the first receiver not yet called.
    QVarLengthArray<I_TMessageReceiver*, 16> called;
    int position = 0;
    bool changed = false;
    for (;;) {
        auto it = m_receivers.constFind(type);
        if (it == m_receivers.constEnd()) return;
        I_TMessageReceiver* next = nullptr;
        if (!changed) {
            if (position >= it->size()) return;
            next = it->at(position++);
        } else {
            for (I_TMessageReceiver* receiver : *it)
                if (!called.contains(receiver)) {
                    next = receiver;
                    break;
                }
            if (!next) return;
        }
        called.append(next);
        const quint64 generation = m_generation;
        next->ReceiveMessage(message);
        if (m_generation != generation) changed = true;
    }
}
