/*
 * Carries a resend request with a hand-written body. GetSize, ChildFromByte and ChildToByte must
 * agree on one layout: u32 count, u32 source, then the u16 values. ToByte refuses a frame whose
 * written end differs from GetSize.
 */
#include "s_tnackrequest.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(135, S_TNackRequest);

S_TNackRequest::S_TNackRequest() : S_TMessage(kType) {}

quint32 S_TNackRequest::GetSize() const
{
    // The 8 is the count and the source, so three samples give 20 + 8 + 6 = 34.
    return kHeaderSize + 8 + 2 * quint32(m_samples.size());
}

QString S_TNackRequest::ToString() const
{
    return QStringLiteral("NACK_REQUEST FROM SRC : ") + QString::number(m_source) + QStringLiteral(" m_samplesSize(")
           + QString::number(m_samples.size()) + QStringLiteral(") ");
}

int S_TNackRequest::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    quint32 count = 0;
    r.U32(count);
    r.U32(m_source);
    m_samples.clear();
    // Checked before reserve, so a false count allocates nothing; qint64 keeps the doubling of a
    // large u32 count from wrapping.
    if (r.Has(2 * qint64(count))) {
        m_samples.reserve(int(count));
        for (quint32 i = 0; i < count; ++i) {
            quint16 value = 0;
            r.U16(value);
            m_samples.append(value);
        }
    }
    return r.Result();
}

int S_TNackRequest::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(quint32(m_samples.size()));
    w.U32(m_source);
    for (quint16 value : m_samples) w.U16(value);
    return w.Result();
}

void S_TNackRequest::CopyTo(S_TMessage* other) const
{
    S_TNackRequest* copy = dynamic_cast<S_TNackRequest*>(other);
    if (!copy) return;
    copy->m_source = m_source;
    copy->m_samples = m_samples;
}
