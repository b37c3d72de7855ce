/*
 * Encodes and decodes message bodies as little-endian fields, and keeps the table that turns a
 * message code into a new message. The free routines take an offset and return the next one, while
 * the reader and writer classes keep the offset themselves together with a failure flag. Their
 * fixed-width fields go through Take and Reserve, which check the bounds before the offset moves.
 * Once the flag is set later calls do nothing, so a caller can walk a whole body and check Result
 * at the end.
 */
#include "tprotocolfields.h"

#include "s_tfieldmessage.h"
#include "s_tmessage.h"
#include "tlog.h"
#include "tmessagefactory.h"

#include <QtEndian>
#include <cstring>

namespace {
// Makes room for count bytes at position, growing the buffer when needed.
uchar* Room(QByteArray& bytes, int position, int count)
{
    // resize may move the storage, so the pointer is taken after it and holds only until the
    // buffer next changes. Bytes added by resize are not initialised; the caller fills its own
    // count.
    if (bytes.size() < position + count) bytes.resize(position + count);
    return reinterpret_cast<uchar*>(bytes.data()) + position;
}

int WriteShort(QByteArray& bytes, int position, const QByteArray& data)
{
    // Checked before Room, so a refused field leaves the buffer neither grown nor changed.
    if (position < 0 || data.size() > kMaxShortField) return kFieldFailed;
    uchar* p = Room(bytes, position, 2 + data.size());
    qToLittleEndian<quint16>(quint16(data.size()), p);
    if (!data.isEmpty()) std::memcpy(p + 2, data.constData(), size_t(data.size()));
    return position + 2 + data.size();
}

// Reads a length-prefixed field; widthOfLength is 2 or 4. Returns the offset after it and
// sets *start/*length to the content when there is one to take.
int ReadPrefixed(const QByteArray& bytes, int position, int widthOfLength, int* start, int* length)
{
    *length = 0;
    // With no room for the length itself, the offset comes back unchanged and the caller sees a
    // length of 0.
    if (position < 0 || position > bytes.size() || bytes.size() - position < widthOfLength) return position;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData()) + position;
    // Held in 64 bits because a u32 length can exceed an int; it is narrowed only after the check
    // against the bytes left.
    const quint64 n = widthOfLength == 2 ? qFromLittleEndian<quint16>(p) : qFromLittleEndian<quint32>(p);
    const int after = position + widthOfLength;
    // A length that overruns skips only its own field: in a 10-byte buffer at position 4 with
    // width 2, a length of 5 meets 4 remaining bytes, so 6 is returned and nothing is taken.
    if (n == 0 || n > quint64(bytes.size() - after)) return after;
    *start = after;
    *length = int(n);
    return after + int(n);
}
// Appends to an array's bytes; an empty array takes them in an allocation of their size
// (appending would round it up to the next power of two).
void AppendBytes(QByteArray& data, const char* p, int length)
{
    if (length <= 0) return;
    if (data.isEmpty())
        data = QByteArray(p, length);
    else
        data.append(p, length);
}
}  // namespace

int StringFieldSize(const QString& text)
{
    // Counts UTF-8 bytes, not characters: three characters of two bytes each take 2 + 6 = 8.
    return 2 + text.toUtf8().size();
}

int StringToByte(QByteArray& bytes, int position, const QString& text)
{
    return WriteShort(bytes, position, text.toUtf8());
}

int StringFromByte(const QByteArray& bytes, int position, QString& text)
{
    // ReadPrefixed leaves start unset when there is no content, so both values need their zero
    // here.
    int start = 0, length = 0;
    const int after = ReadPrefixed(bytes, position, 2, &start, &length);
    if (length > 0) text = QString::fromUtf8(bytes.constData() + start, length);
    return after;
}

int BufferToByte(QByteArray& bytes, int position, const QByteArray& data)
{
    return WriteShort(bytes, position, data);
}

int ArrayToByte(QByteArray& bytes, int position, const QByteArray& data)
{
    return WriteShort(bytes, position, data);
}

int BufferFromByte(const QByteArray& bytes, int position, QByteArray& data)
{
    int start = 0, length = 0;
    const int after = ReadPrefixed(bytes, position, 2, &start, &length);
    // Appends, so a caller that wants only this field's bytes must pass an empty array.
    AppendBytes(data, bytes.constData() + start, length);
    return after;
}

int BigBufferToByte(QByteArray& bytes, int position, const QByteArray& data)
{
    if (position < 0) return kFieldFailed;
    uchar* p = Room(bytes, position, 4 + data.size());
    qToLittleEndian<quint32>(quint32(data.size()), p);
    if (!data.isEmpty()) std::memcpy(p + 4, data.constData(), size_t(data.size()));
    return position + 4 + data.size();
}

int BigBufferFromByte(const QByteArray& bytes, int position, QByteArray& data)
{
    int start = 0, length = 0;
    const int after = ReadPrefixed(bytes, position, 4, &start, &length);
    AppendBytes(data, bytes.constData() + start, length);
    return after;
}

// ---- reader

S_TFieldReader::S_TFieldReader(const QByteArray& buffer, int offset) : m_buffer(buffer), m_offset(offset)
{
    // An offset equal to the size is accepted: it is an empty body, and fails only when a
    // fixed-width field is asked for.
    if (offset < 0 || offset > buffer.size()) m_failed = true;
}

const uchar* S_TFieldReader::Take(int count)
{
    // Compares with the bytes left instead of adding count to the offset, so a large count cannot
    // overflow the sum.
    if (m_failed || count > m_buffer.size() - m_offset) {
        m_failed = true;
        return nullptr;
    }
    const uchar* p = reinterpret_cast<const uchar*>(m_buffer.constData()) + m_offset;
    m_offset += count;
    return p;
}

void S_TFieldReader::Bool(bool& value)
{
    // Any non-zero byte reads as true, while the writer puts out only 0 or 1.
    if (const uchar* p = Take(1)) value = *p != 0;
}
void S_TFieldReader::U8(quint8& value)
{
    if (const uchar* p = Take(1)) value = *p;
}
void S_TFieldReader::I8(qint8& value)
{
    if (const uchar* p = Take(1)) value = qint8(*p);
}
void S_TFieldReader::U16(quint16& value)
{
    // The bytes 34 12 in hexadecimal give 0x1234 on any host, and p needs no alignment.
    if (const uchar* p = Take(2)) value = qFromLittleEndian<quint16>(p);
}
void S_TFieldReader::I16(qint16& value)
{
    if (const uchar* p = Take(2)) value = qFromLittleEndian<qint16>(p);
}
void S_TFieldReader::U32(quint32& value)
{
    if (const uchar* p = Take(4)) value = qFromLittleEndian<quint32>(p);
}
void S_TFieldReader::I32(qint32& value)
{
    if (const uchar* p = Take(4)) value = qFromLittleEndian<qint32>(p);
}
void S_TFieldReader::U64(quint64& value)
{
    if (const uchar* p = Take(8)) value = qFromLittleEndian<quint64>(p);
}
void S_TFieldReader::I64(qint64& value)
{
    if (const uchar* p = Take(8)) value = qFromLittleEndian<qint64>(p);
}
void S_TFieldReader::Float(float& value)
{
    if (const uchar* p = Take(4)) {
        const quint32 bits = qFromLittleEndian<quint32>(p);
        // Copies the bit pattern once the byte order is settled; a cast between the pointer types
        // would break the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
    }
}
void S_TFieldReader::Double(double& value)
{
    if (const uchar* p = Take(8)) {
        const quint64 bits = qFromLittleEndian<quint64>(p);
        std::memcpy(&value, &bits, sizeof value);
    }
}
void S_TFieldReader::String(QString& value)
{
    // StringFromByte never reports failure: with one byte left it returns the same offset, and a
    // following U8 would read that byte.
    if (!m_failed) m_offset = StringFromByte(m_buffer, m_offset, value);
}
void S_TFieldReader::Buffer(QByteArray& value)
{
    if (!m_failed) m_offset = BufferFromByte(m_buffer, m_offset, value);
}
void S_TFieldReader::BigBuffer(QByteArray& value)
{
    if (!m_failed) m_offset = BigBufferFromByte(m_buffer, m_offset, value);
}
void S_TFieldReader::Bytes(QByteArray& value, int count)
{
    // A negative count would pass the bounds check in Take and move the offset backwards.
    if (count < 0) {
        m_failed = true;
        return;
    }
    if (const uchar* p = Take(count)) value = QByteArray(reinterpret_cast<const char*>(p), count);
}

// ---- writer

S_TFieldWriter::S_TFieldWriter(QByteArray& buffer, int offset) : m_buffer(buffer), m_offset(offset)
{
    if (offset < 0 || offset > buffer.size()) m_failed = true;
}

uchar* S_TFieldWriter::Reserve(qint64 count)
{
    // count is 64-bit so that a length prefix added to a large array size cannot overflow. Unlike
    // Room, this never grows the buffer, so it must be sized beforehand.
    if (m_failed || count > qint64(m_buffer.size()) - m_offset) {
        m_failed = true;
        return nullptr;
    }
    uchar* p = reinterpret_cast<uchar*>(m_buffer.data()) + m_offset;
    m_offset += int(count);
    return p;
}

void S_TFieldWriter::Bool(bool value)
{
    if (uchar* p = Reserve(1)) *p = value ? 1 : 0;
}
void S_TFieldWriter::U8(quint8 value)
{
    if (uchar* p = Reserve(1)) *p = value;
}
void S_TFieldWriter::I8(qint8 value)
{
    if (uchar* p = Reserve(1)) *p = uchar(value);
}
void S_TFieldWriter::U16(quint16 value)
{
    if (uchar* p = Reserve(2)) qToLittleEndian<quint16>(value, p);
}
void S_TFieldWriter::I16(qint16 value)
{
    if (uchar* p = Reserve(2)) qToLittleEndian<qint16>(value, p);
}
void S_TFieldWriter::U32(quint32 value)
{
    if (uchar* p = Reserve(4)) qToLittleEndian<quint32>(value, p);
}
void S_TFieldWriter::I32(qint32 value)
{
    if (uchar* p = Reserve(4)) qToLittleEndian<qint32>(value, p);
}
void S_TFieldWriter::U64(quint64 value)
{
    if (uchar* p = Reserve(8)) qToLittleEndian<quint64>(value, p);
}
void S_TFieldWriter::I64(qint64 value)
{
    if (uchar* p = Reserve(8)) qToLittleEndian<qint64>(value, p);
}
void S_TFieldWriter::Float(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // U32 applies the byte order and the bounds check to the copied bits.
    U32(bits);
}
void S_TFieldWriter::Double(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    U64(bits);
}
void S_TFieldWriter::String(const QString& value)
{
    // The length limit applies to the UTF-8 bytes, so a text of fewer than 65535 characters can
    // still fail.
    Buffer(value.toUtf8());
}
void S_TFieldWriter::Buffer(const QByteArray& value)
{
    // Without this check the cast to quint16 would wrap: 65536 bytes would be announced as 0.
    if (value.size() > kMaxShortField) {
        m_failed = true;
        return;
    }
    // Prefix and content are reserved together, so a field that does not fit leaves no stray
    // length behind.
    if (uchar* p = Reserve(2 + qint64(value.size()))) {
        qToLittleEndian<quint16>(quint16(value.size()), p);
        if (!value.isEmpty()) std::memcpy(p + 2, value.constData(), size_t(value.size()));
    }
}
void S_TFieldWriter::BigBuffer(const QByteArray& value)
{
    if (uchar* p = Reserve(4 + qint64(value.size()))) {
        qToLittleEndian<quint32>(quint32(value.size()), p);
        if (!value.isEmpty()) std::memcpy(p + 4, value.constData(), size_t(value.size()));
    }
}
void S_TFieldWriter::Bytes(const QByteArray& value)
{
    // Writes no length, so the reading side must know the count beforehand.
    if (uchar* p = Reserve(value.size()))
        if (!value.isEmpty()) std::memcpy(p, value.constData(), size_t(value.size()));
}

// ---- field messages

void LogCountedListTooLong(const QString& tooMany, int size)
{
    TLOG_ERROR(tooMany + QString::number(size));
}

// ---- factory

namespace {
// Zero-initialised before any registration runs, so static registration order is free.
T_MessageMaker g_makers[65536];
}

bool RegisterMessageMaker(quint16 code, T_MessageMaker maker)
{
    // The first maker registered for a code stays; a quint16 index cannot leave the 65536-entry
    // table.
    if (g_makers[code]) return false;
    g_makers[code] = maker;
    return true;
}

S_TMessage* S_TMessage::CreateMessage(quint16 code)
{
    const T_MessageMaker maker = g_makers[code];
    // A code without a maker gives null, which callers must check before using the message.
    return maker ? maker(code) : nullptr;
}
