#include "s_tsoundvad.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(171, S_TSoundVAD);

S_TSoundVAD::S_TSoundVAD() : S_TMessage(kType) {}

quint32 S_TSoundVAD::GetSize() const
{
    return kHeaderSize + 2 + quint32(m_entries.size());
}

QString S_TSoundVAD::ToString() const
{
    return QStringLiteral("SOUND_VAD");
}

int S_TSoundVAD::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    quint16 count = 0;
    r.U16(count);
    // Counted entries, not a byte array: entries past the end fail the read.
    r.Bytes(m_entries, count);
    return r.Result();
}

int S_TSoundVAD::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.Buffer(m_entries);  // the same bytes: a u16 count, then one byte per entry
    return w.Result();
}

void S_TSoundVAD::CopyTo(S_TMessage* other) const
{
    if (S_TSoundVAD* copy = dynamic_cast<S_TSoundVAD*>(other)) copy->m_entries = m_entries;
}
