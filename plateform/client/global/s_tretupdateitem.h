#pragma once
#include "s_tbuffmessage.h"

// RET_UPDATE_ITEM (113): an item's new serialised state and its id, as the server passes it on.
class S_TRetUpdateItem : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 113;

    S_TRetUpdateItem();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;

protected:
    // For the try-change variant, built as this class and then given its own code.
    explicit S_TRetUpdateItem(quint16 code);
};
