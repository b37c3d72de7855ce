/*
 * Reads, writes, sizes and copies a picture's tile list by hand. GetSize, ChildFromByte and
 * ChildToByte must agree on one layout: a fixed head ending in the part count, then the parts one
 * after another.
 */
#include "s_tsplittedtexturebuffer.h"

#include "tlog.h"
#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(157, S_TSplittedTextureBuffer);

namespace {
constexpr quint32 kPartHead = 1 + 2 + 4;  // format, index, long-array length
}

S_TSplittedTextureBuffer::S_TSplittedTextureBuffer() : S_TMessage(kType) {}

quint32 S_TSplittedTextureBuffer::GetSize() const
{
    // The 12 bytes are the u32 id and four u16 values; with parts of 100 and 50 bytes the body is
    // 12 + 107 + 57 = 176.
    quint32 size = kHeaderSize + 12;
    for (const S_TPart& part : m_parts) size += kPartHead + quint32(part.m_data.size());
    return size;
}

QString S_TSplittedTextureBuffer::ToString() const
{
    return QStringLiteral("SPLITTED_TEXTURE_BUFFER m_resID(") + QString::number(m_resID) + QStringLiteral(" width : ")
           + QString::number(m_width) + QStringLiteral(" height : ") + QString::number(m_height)
           + QStringLiteral(" splitSize : ") + QString::number(m_splitSize) + QStringLiteral(" count : ")
           + QString::number(m_parts.size());
}

int S_TSplittedTextureBuffer::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    quint16 count = 0;
    r.U32(m_resID);
    r.U16(m_width);
    r.U16(m_height);
    r.U16(m_splitSize);
    r.U16(count);
    // Without this, reading into a reused message would add to its old parts.
    m_parts.clear();
    // Parts are read one by one, so the list grows only with bytes actually there.
    for (int i = 0; i < count && !r.Failed(); ++i) {
        S_TPart part;
        r.U8(part.m_format);
        r.U16(part.m_index);
        r.BigBuffer(part.m_data);
        // A part that failed midway is dropped; those read before it stay in the list.
        if (!r.Failed()) m_parts.append(part);
    }
    return r.Result();
}

int S_TSplittedTextureBuffer::ChildToByte(QByteArray& buffer) const
{
    // The count is written as a u16, so 65536 parts would wrap to 0; the check comes before
    // anything is written.
    if (m_parts.size() > 0xFFFF) {
        TLOG_ERROR(QStringLiteral("S_TSplittedTextureBuffer::ChildToByte() too many parts : ")
                   + QString::number(m_parts.size()));
        return kFieldFailed;
    }
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.U32(m_resID);
    w.U16(m_width);
    w.U16(m_height);
    w.U16(m_splitSize);
    w.U16(quint16(m_parts.size()));
    for (const S_TPart& part : m_parts) {
        w.U8(part.m_format);
        w.U16(part.m_index);
        w.BigBuffer(part.m_data);
    }
    return w.Result();
}

void S_TSplittedTextureBuffer::CopyTo(S_TMessage* other) const
{
    S_TSplittedTextureBuffer* copy = dynamic_cast<S_TSplittedTextureBuffer*>(other);
    // A target of another type is left unchanged.
    if (!copy) return;
    copy->m_resID = m_resID;
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_splitSize = m_splitSize;
    copy->m_parts = m_parts;
}
