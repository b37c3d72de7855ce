/*
 * Carries one flag per client and, for each client, kEntries sets of two bytes and two 32-bit
 * values. They are held in five parallel lists, the four entry lists laid out client after client.
 * Writing and sizing first ask ListsMatch whether the lists agree; reading fills all five
 * together, so they agree afterwards.
 */
#include "s_tallbwstatus.h"

#include "tlog.h"
#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(134, S_TAllBWStatus);

S_TAllBWStatus::S_TAllBWStatus() : S_TMessage(kType) {}

bool S_TAllBWStatus::ListsMatch() const
{
    // Multiplied in 64 bits so that a long flag list cannot overflow. ChildToByte indexes the four
    // lists from the flag count alone and would run past a shorter one without this test.
    const qint64 values = qint64(m_flags.size()) * kEntries;
    return m_firstBytes.size() == values && m_secondBytes.size() == values && m_firstValues.size() == values
           && m_secondValues.size() == values;
}

quint32 S_TAllBWStatus::GetSize() const
{
    // Must agree with ChildToByte, which writes lists that differ as a count of 0: just the two
    // count bytes after the header.
    if (!ListsMatch()) return kHeaderSize + 2;
    return kHeaderSize + 2 + quint32(m_flags.size()) * kClientSize;
}

QString S_TAllBWStatus::ToString() const
{
    return QStringLiteral("ALL_BW_STATUS");
}

int S_TAllBWStatus::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    quint16 count = 0;
    r.U16(count);
    // Checked before the lists are cleared or reserved, so a count larger than the remaining bytes
    // can hold leaves the former content in place.
    if (!r.Has(qint64(count) * kClientSize)) {
        r.Fail();
        return r.Result();
    }
    m_flags.clear();
    m_firstBytes.clear();
    m_secondBytes.clear();
    m_firstValues.clear();
    m_secondValues.clear();
    m_flags.reserve(count);
    m_firstBytes.reserve(count * kEntries);
    m_secondBytes.reserve(count * kEntries);
    m_firstValues.reserve(count * kEntries);
    m_secondValues.reserve(count * kEntries);
    for (int k = 0; k < count; ++k) {
        bool flag = false;
        r.Bool(flag);
        m_flags.append(flag);
        for (int i = 0; i < kEntries; ++i) {
            quint8 first = 0, second = 0;
            quint32 firstValue = 0, secondValue = 0;
            r.U8(first);
            r.U8(second);
            r.U32(firstValue);
            r.U32(secondValue);
            m_firstBytes.append(first);
            m_secondBytes.append(second);
            m_firstValues.append(firstValue);
            m_secondValues.append(secondValue);
        }
    }
    return r.Result();
}

int S_TAllBWStatus::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    if (!ListsMatch()) {
        TLOG_ERROR(QStringLiteral("S_TAllBWStatus::ChildToByte() bad param - different list size"));
        w.U16(0);
        return w.Result();
    }
    // The count travels in 16 bits: 65535 clients fit, while 65536 would be written as 0.
    if (m_flags.size() > 0xFFFF) {
        TLOG_ERROR(QStringLiteral("S_TAllBWStatus::ChildToByte() too many entries : ")
                   + QString::number(m_flags.size()));
        return kFieldFailed;
    }
    w.U16(quint16(m_flags.size()));
    for (int k = 0; k < m_flags.size(); ++k) {
        w.Bool(m_flags[k]);
        // Client k owns the indexes from k * kEntries up to the next client's first; with 4
        // entries per client, client 2 would take 8 to 11.
        for (int i = k * kEntries; i < (k + 1) * kEntries; ++i) {
            w.U8(m_firstBytes[i]);
            w.U8(m_secondBytes[i]);
            w.U32(m_firstValues[i]);
            w.U32(m_secondValues[i]);
        }
    }
    return w.Result();
}

void S_TAllBWStatus::CopyTo(S_TMessage* other) const
{
    S_TAllBWStatus* copy = dynamic_cast<S_TAllBWStatus*>(other);
    // A target of another class gives null here and is left unchanged.
    if (!copy) return;
    copy->m_flags = m_flags;
    copy->m_firstBytes = m_firstBytes;
    copy->m_secondBytes = m_secondBytes;
    copy->m_firstValues = m_firstValues;
    copy->m_secondValues = m_secondValues;
}
