#include "s_tnewresourcedata.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(160, S_TNewResourceData);

S_TNewResourceData::S_TNewResourceData() : S_TMessage(kType) {}

quint32 S_TNewResourceData::GetSize() const
{
    return kHeaderSize + 9 + quint32(BufferFieldSize(m_md5));
}

QString S_TNewResourceData::ToString() const
{
    return QStringLiteral("NEW_RESOURCE_DATA m_resID(") + QString::number(m_resID) + QStringLiteral(" m_type(")
           + QString::number(m_type) + QStringLiteral(") m_dataSize(") + QString::number(m_dataSize)
           + QStringLiteral(") m_md5(") + QString::fromLatin1(m_md5.toHex()) + QStringLiteral(") ");
}

int S_TNewResourceData::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    r.U32(m_dataSize);
    r.U8(m_type);
    r.Buffer(m_md5);
    return r.Result();
}

int S_TNewResourceData::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.U32(m_dataSize);
    w.U8(m_type);
    w.Buffer(m_md5);
    return w.Result();
}

void S_TNewResourceData::CopyTo(S_TMessage* other) const
{
    S_TNewResourceData* copy = dynamic_cast<S_TNewResourceData*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_dataSize = m_dataSize;
    copy->m_type = m_type;
    copy->m_md5 = m_md5;
}
