#pragma once
#include "i_tmessageemitter.h"

#include <QList>
#include <QMap>

// GUI thread only: managers subscribe from their constructors and destructors, and the
// channel clients emit from the update step, so the map has no lock.
class C_TMessageEmitter : public I_TMessageEmitter
{
public:
    Q_DISABLE_COPY(C_TMessageEmitter)
    C_TMessageEmitter() = default;
    ~C_TMessageEmitter() override;

    // Appends the receiver to the type's list; null or already listed changes nothing.
    void Subscribe(I_TMessageReceiver* receiver, quint16 type) override;
    // Removes the receiver from every type; emptied types leave the map.
    void Unsubscribe(I_TMessageReceiver* receiver) override;
    // Delivers to the type's receivers in subscription order.
    void Emit(S_TMessage* message) override;

private:
    QMap<quint16, QList<I_TMessageReceiver*>> m_receivers;  // not owned
    quint64 m_generation = 0;  // counts changes of the lists, so a delivery sees them
};
