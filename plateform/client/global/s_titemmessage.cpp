/*
 * Carries one item's serialised record behind a u16 length. GetSize measures the item once and
 * keeps the result, and ChildToByte serialises the item and refuses a record that no longer
 * matches it. ChildFromByte builds an owned item through the installed maker. DropItem is the
 * common path that releases an owned item and forgets its size.
 */
#include "s_titemmessage.h"

#include "i_tserialize.h"
#include "tlog.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

namespace {
constexpr quint32 kEmptyBodySize = 2;  // the record's u16 length
}

bool S_TItemMessage::SetItemMaker(T_ItemMaker maker)
{
    s_itemMaker = maker;
    return true;
}

S_TItemMessage::S_TItemMessage(quint16 type) : S_TMessage(type)
{
    m_size = kHeaderSize + kEmptyBodySize;
}

S_TItemMessage::~S_TItemMessage()
{
    DropItem();
}

void S_TItemMessage::DropItem()
{
    // An item attached by a sender is just let go: deleting it here would free an object its owner
    // still uses.
    if (m_mustDelete) delete m_item;
    m_item = nullptr;
    m_mustDelete = false;
    m_sizeCompute = false;
}

quint32 S_TItemMessage::GetSize() const
{
    // The empty size is not kept, so an item attached after an early GetSize is still measured.
    if (!m_item) return kHeaderSize + kEmptyBodySize;
    if (!m_sizeCompute) {
        const quint64 size = quint64(kHeaderSize + kEmptyBodySize) + m_item->GetSerializedSize();
        // Summed in 64 bits and clamped, so an oversized item gives 0xFFFFFFFF, which ToByte
        // refuses, instead of wrapping round to a small size.
        m_computedSize = quint32(qMin<quint64>(size, 0xFFFFFFFFu));
        m_sizeCompute = true;
    }
    return m_computedSize;
}

QString S_TItemMessage::ItemText() const
{
    return QStringLiteral(" ") + MessageField("m_sizeCompute", m_sizeCompute) + MessageField("m_mustDelete", m_mustDelete);
}

QString S_TItemMessage::ToString() const
{
    return QStringLiteral("-ITEM_MESSAGE") + ItemText();
}

int S_TItemMessage::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    QByteArray record;
    r.Buffer(record);
    if (r.Failed()) return kFieldFailed;
    // A zero-length record is valid and leaves the current item as it is.
    if (!record.isEmpty()) {
        DropItem();
        I_TSerialize* item = s_itemMaker ? s_itemMaker() : nullptr;
        if (item && item->Deserialize(record)) {
            m_item = item;
            m_mustDelete = true;
        } else {
            // The offset still moves past a refused record, so the read succeeds with m_item null.
            // Without a maker, item is null and the delete does nothing.
            delete item;
            TLOG_ERROR(QStringLiteral("S_TItemMessage::ChildFromByte() item record not read, type ") + QString::number(GetType()));
        }
    }
    return r.Result();
}

int S_TItemMessage::ChildToByte(QByteArray& buffer) const
{
    const QByteArray record = m_item ? m_item->Serialize() : QByteArray();
    if (record.size() > kMaxShortField) {
        TLOG_ERROR(QStringLiteral("S_TItemMessage::ChildToByte() item record too large: ") + QString::number(record.size())
                   + QStringLiteral(" bytes, type ") + QString::number(GetType()));
        return kFieldFailed;
    }
    // An item measured at 100 bytes gave 122; if it now serialises to 101, 123 differs from 122
    // and the write is refused.
    if (kHeaderSize + kEmptyBodySize + quint32(record.size()) != GetSize()) {
        TLOG_ERROR(QStringLiteral("S_TItemMessage::ChildToByte() item changed after its size was taken: ")
                   + QString::number(record.size()) + QStringLiteral(" bytes instead of ")
                   + QString::number(qint64(GetSize()) - qint64(kHeaderSize + kEmptyBodySize))
                   + QStringLiteral(", type ") + QString::number(GetType()));
        return kFieldFailed;
    }
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.Buffer(record);
    return w.Result();
}

void S_TItemMessage::CopyTo(S_TMessage* other) const
{
    S_TItemMessage* target = dynamic_cast<S_TItemMessage*>(other);
    // Copying onto itself must stop here, or DropItem would release the item about to be cloned.
    if (!target || target == this) return;
    target->DropItem();
    if (m_item) {
        target->m_item = m_item->Clone();
        target->m_mustDelete = target->m_item != nullptr;
    }
}
