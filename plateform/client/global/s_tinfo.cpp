#include "s_tinfo.h"

#include "tmessagefactory.h"
#include "tmessagetext.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(3, S_TInfo);

S_TInfo::S_TInfo() : S_TMessage(kType)
{
}

quint32 S_TInfo::GetSize() const
{
    return kHeaderSize + kFixedBodySize + quint32(m_stringInfo.toUtf8().size());
}

QString S_TInfo::ToString() const
{
    return QStringLiteral("INFO ")
           + MessageField("m_intInfo", qint64(m_intInfo))
           + MessageField("m_stringInfo", m_stringInfo);
}

int S_TInfo::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.I64(m_intInfo);
    r.String(m_stringInfo);
    return r.Result();
}

int S_TInfo::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, kHeaderSize);
    w.I64(m_intInfo);
    w.String(m_stringInfo);
    return w.Result();
}

void S_TInfo::CopyTo(S_TMessage* other) const
{
    S_TInfo* copy = dynamic_cast<S_TInfo*>(other);
    if (!copy) return;
    copy->m_intInfo = m_intInfo;
    copy->m_stringInfo = m_stringInfo;
}
