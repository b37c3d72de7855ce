/*
 * Carries the bandwidth status in a fixed-size body. Reader and writer walk the four arrays in
 * step, one entry at a time, so a change of order or width must be made in both and in kEntrySize.
 */
#include "s_tsendbwstatus.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(133, S_TSendBWStatus);

S_TSendBWStatus::S_TSendBWStatus() : S_TMessage(kType)
{
    // GetSize is not overridden and answers m_size, so the size is set here: 1 + 5 × 10 = 51 body
    // bytes, 71 in all.
    m_size = kHeaderSize + kBodySize;
}

QString S_TSendBWStatus::ToString() const
{
    return QStringLiteral("SEND_MY_BW_STATUS m_fullTcp(") + QString::number(m_fullTcp ? 1 : 0) + QStringLiteral(") ");
}

int S_TSendBWStatus::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.Bool(m_fullTcp);
    // Entry i starts at body byte 1 + 10 × i, so entry 2 starts at byte 21.
    for (int i = 0; i < kEntries; ++i) {
        r.U8(m_firstBytes[size_t(i)]);
        r.U8(m_secondBytes[size_t(i)]);
        r.U32(m_firstValues[size_t(i)]);
        r.U32(m_secondValues[size_t(i)]);
    }
    return r.Result();
}

int S_TSendBWStatus::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.Bool(m_fullTcp);
    for (int i = 0; i < kEntries; ++i) {
        w.U8(m_firstBytes[size_t(i)]);
        w.U8(m_secondBytes[size_t(i)]);
        w.U32(m_firstValues[size_t(i)]);
        w.U32(m_secondValues[size_t(i)]);
    }
    return w.Result();
}

void S_TSendBWStatus::CopyTo(S_TMessage* other) const
{
    S_TSendBWStatus* copy = dynamic_cast<S_TSendBWStatus*>(other);
    // A null pointer or a message of another class leaves the cast null, and nothing is copied.
    if (!copy) return;
    copy->m_fullTcp = m_fullTcp;
    copy->m_firstBytes = m_firstBytes;
    copy->m_secondBytes = m_secondBytes;
    copy->m_firstValues = m_firstValues;
    copy->m_secondValues = m_secondValues;
}
