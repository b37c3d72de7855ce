#pragma once
// Body field encodings shared by every protocol message, item record and GUI command:
// little-endian scalars without alignment, bool as one byte, text as a u16 length and
// UTF-8 bytes, short byte arrays with a u16 length, long ones with a u32 length.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Returned by body readers and writers that could not stay inside their bounds.
constexpr int kFieldFailed = -1;
// The largest text or short byte array a u16 length can describe.
constexpr int kMaxShortField = 0xFFFF;

// Each routine takes the buffer and an offset and returns the offset after the field.
// Writers grow the buffer when the field does not fit, and return kFieldFailed (writing
// nothing) for a text or short array longer than kMaxShortField bytes.
// Readers at their edges: a length field that does not fit reads nothing and returns the
// offset unchanged; a length of 0, or one longer than the bytes left, reads only the length
// field and leaves the target as it was; otherwise a text replaces the target and a byte
// array is appended to it.
int StringToByte(QByteArray& bytes, int position, const QString& text);
int StringFromByte(const QByteArray& bytes, int position, QString& text);
int BufferToByte(QByteArray& bytes, int position, const QByteArray& data);
int ArrayToByte(QByteArray& bytes, int position, const QByteArray& data);
int BufferFromByte(const QByteArray& bytes, int position, QByteArray& data);
int BigBufferToByte(QByteArray& bytes, int position, const QByteArray& data);
int BigBufferFromByte(const QByteArray& bytes, int position, QByteArray& data);

// Bytes a field takes on the wire.
int StringFieldSize(const QString& text);
inline int BufferFieldSize(const QByteArray& data) { return 2 + data.size(); }
inline int BigBufferFieldSize(const QByteArray& data) { return 4 + data.size(); }

// Reads one body. The buffer ends where the body ends (the end marker's offset, the
// plaintext length - 2, or the inner frame's end), so nothing is read outside the frame.
// A fixed-width field that would pass the end is not read and fails the reader; every
// later read is then skipped. Texts and arrays follow the edge rules above and never fail.
class S_TFieldReader
{
public:
    S_TFieldReader(const QByteArray& buffer, int offset);

    void Bool(bool& value);
    void U8(quint8& value);
    void I8(qint8& value);
    void U16(quint16& value);
    void I16(qint16& value);
    void U32(quint32& value);
    void I32(qint32& value);
    void U64(quint64& value);
    void I64(qint64& value);
    void Float(float& value);
    void Double(double& value);
    void String(QString& value);
    void Buffer(QByteArray& value);     // u16 length
    void BigBuffer(QByteArray& value);  // u32 length
    // Exactly count raw bytes (a digest, a fixed block), replacing the target.
    void Bytes(QByteArray& value, int count);

    // True when at least count bytes are left; use before reserving for a peer's count.
    bool Has(qint64 count) const { return !m_failed && count >= 0 && count <= Remaining(); }
    int Remaining() const { return m_failed ? 0 : m_buffer.size() - m_offset; }
    void Fail() { m_failed = true; }
    bool Failed() const { return m_failed; }
    int Offset() const { return m_offset; }
    // The offset after the last field, or kFieldFailed.
    int Result() const { return m_failed ? kFieldFailed : m_offset; }

private:
    const uchar* Take(int count);

    const QByteArray& m_buffer;
    int m_offset;
    bool m_failed = false;
};

// Writes one body into a buffer already sized for it. A field that would pass the buffer's
// end, or a text or short array longer than kMaxShortField bytes, is not written and fails
// the writer; every later write is then skipped.
class S_TFieldWriter
{
public:
    S_TFieldWriter(QByteArray& buffer, int offset);

    void Bool(bool value);
    void U8(quint8 value);
    void I8(qint8 value);
    void U16(quint16 value);
    void I16(qint16 value);
    void U32(quint32 value);
    void I32(qint32 value);
    void U64(quint64 value);
    void I64(qint64 value);
    void Float(float value);
    void Double(double value);
    void String(const QString& value);
    void Buffer(const QByteArray& value);
    void BigBuffer(const QByteArray& value);
    void Bytes(const QByteArray& value);

    void Fail() { m_failed = true; }
    bool Failed() const { return m_failed; }
    int Offset() const { return m_offset; }
    int Result() const { return m_failed ? kFieldFailed : m_offset; }

private:
    uchar* Reserve(qint64 count);

    QByteArray& m_buffer;
    int m_offset;
    bool m_failed = false;
};
