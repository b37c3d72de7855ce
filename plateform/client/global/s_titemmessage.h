#pragma once
#include "s_tmessage.h"

class I_TSerialize;

// Body made of one synchronised item's record, as a short byte array (empty without an
// item). A sender attaches its own item and keeps it; a message that read or cloned its
// item owns it (m_mustDelete) and destroys it with itself.
// Hand-written body: the record is read into an owned item and sized from it.
class S_TItemMessage : public S_TMessage
{
public:
    explicit S_TItemMessage(quint16 type);
    ~S_TItemMessage() override;
    S_TItemMessage(const S_TItemMessage&) = delete;
    S_TItemMessage& operator=(const S_TItemMessage&) = delete;

    // 22 without an item; otherwise 22 + the item's serialised size, taken on the first
    // call and kept: the item must not change between sizing and writing.
    quint32 GetSize() const override;
    QString ToString() const override;
    // A non-empty record makes a new item owned by the message; a record the item refuses
    // leaves the message without one.
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    // Refused (kFieldFailed, error line) when the record no longer has the size taken by
    // GetSize, or does not fit a short array.
    int ChildToByte(QByteArray& buffer) const override;
    // The target gets and owns a clone of the item.
    void CopyTo(S_TMessage* other) const override;

    bool IsSizeComputed() const { return m_sizeCompute; }

    // Makes the empty item a record is read into. The item classes live above the codec,
    // so items/ installs it during static initialisation; a record read without one is
    // refused like a record the item does not take.
    using T_ItemMaker = I_TSerialize* (*)();
    static bool SetItemMaker(T_ItemMaker maker);

    I_TSerialize* m_item = nullptr;
    bool m_mustDelete = false;  // the message owns m_item

protected:
    // " m_sizeCompute(..) m_mustDelete(..) ", the item part of a log text.
    QString ItemText() const;

private:
    void DropItem();

    mutable bool m_sizeCompute = false;
    mutable quint32 m_computedSize = 0;
    static inline T_ItemMaker s_itemMaker = nullptr;
};
