#include "s_tbuffmessage.h"

#include "tprotocolfields.h"

S_TBuffMessage::S_TBuffMessage(quint16 type, bool longForm) : S_TMessage(type), m_longForm(longForm) {}

quint32 S_TBuffMessage::BuffFieldSize() const
{
    return (m_longForm ? 4u : 2u) + quint32(m_buff.size());
}

void S_TBuffMessage::ReadBuff(S_TFieldReader& reader)
{
    if (m_longForm)
        reader.BigBuffer(m_buff);
    else
        reader.Buffer(m_buff);
}

void S_TBuffMessage::WriteBuff(S_TFieldWriter& writer) const
{
    // A short array over 65535 bytes fails the writer rather than wrapping its length.
    if (m_longForm)
        writer.BigBuffer(m_buff);
    else
        writer.Buffer(m_buff);
}

QString S_TBuffMessage::BuffText() const
{
    return QStringLiteral(" m_buff(size=") + QString::number(m_buff.size()) + QStringLiteral(") ");
}

quint32 S_TBuffMessage::GetSize() const
{
    return kHeaderSize + BuffFieldSize();
}

QString S_TBuffMessage::ToString() const
{
    return QStringLiteral("BUFF_MESSAGE") + BuffText();
}

int S_TBuffMessage::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    ReadBuff(r);
    return r.Result();
}

int S_TBuffMessage::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    WriteBuff(w);
    return w.Result();
}

void S_TBuffMessage::CopyTo(S_TMessage* other) const
{
    S_TBuffMessage* target = dynamic_cast<S_TBuffMessage*>(other);
    if (!target || target == this) return;
    // Assigned, not appended: a target that already held bytes must not end up with both.
    target->m_buff = m_buff;
    target->m_longForm = m_longForm;
}
