#pragma once
#include "s_tbuffmessage.h"

// ASK_UPDATE_ITEM (112): an item's serialised state (a change record or a full record) and its id.
class S_TAskUpdateItem : public S_TBuffMessage
{
public:
    static constexpr quint16 kType = 112;

    S_TAskUpdateItem();

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_itemID = 0;

protected:
    // For the try-change variant, built as this class and then given its own code.
    explicit S_TAskUpdateItem(quint16 code);
};
