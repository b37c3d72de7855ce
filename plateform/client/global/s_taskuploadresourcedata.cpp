#include "s_taskuploadresourcedata.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(164, S_TAskUploadResourceData);

S_TAskUploadResourceData::S_TAskUploadResourceData() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TAskUploadResourceData::ToString() const
{
    return QStringLiteral("ASK_UPLOAD_RESOURCE_DATA_PART m_resID(") + QString::number(m_resID)
           + QStringLiteral(" m_offset(") + QString::number(m_offset)
           + QStringLiteral(" m_nbPacket(") + QString::number(m_nbPacket) + QStringLiteral(") ");
}

int S_TAskUploadResourceData::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.U32(m_resID);
    r.U32(m_offset);
    r.U32(m_nbPacket);
    return r.Result();
}

int S_TAskUploadResourceData::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.U32(m_offset);
    w.U32(m_nbPacket);
    return w.Result();
}

void S_TAskUploadResourceData::CopyTo(S_TMessage* other) const
{
    S_TAskUploadResourceData* copy = dynamic_cast<S_TAskUploadResourceData*>(other);
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_offset = m_offset;
    copy->m_nbPacket = m_nbPacket;
}
