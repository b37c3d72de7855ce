#pragma once
// Body field encodings shared by every protocol message, item record and GUI command:
// little-endian scalars without alignment, bool as one byte, text as a u16 length and
// UTF-8 bytes, short byte arrays with a u16 length, long ones with a u32 length.
#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <QVector>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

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
    // A u16 count, then that many u8, u32 or u64 values. A list that would pass the end of
    // the body is not read (values unchanged) and fails the reader; nothing is reserved
    // before the bytes are known to be there.
    template <typename T>
    void List(QVector<T>& values);

    // The same fields in the call shape of a field list ("field lists" below).
    void Bool(const char*, bool& value) { Bool(value); }
    void U8(const char*, quint8& value) { U8(value); }
    void I8(const char*, qint8& value) { I8(value); }
    void U16(const char*, quint16& value) { U16(value); }
    void I16(const char*, qint16& value) { I16(value); }
    void U32(const char*, quint32& value) { U32(value); }
    void I32(const char*, qint32& value) { I32(value); }
    void U64(const char*, quint64& value) { U64(value); }
    void I64(const char*, qint64& value) { I64(value); }
    void Float(const char*, float& value) { Float(value); }
    void Double(const char*, double& value) { Double(value); }
    void String(const char*, QString& value) { String(value); }
    void Buffer(const char*, QByteArray& value) { Buffer(value); }
    void BigBuffer(const char*, QByteArray& value) { BigBuffer(value); }
    template <typename T>
    void List(const char*, QVector<T>& values) { List(values); }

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
    // Walks a const message: takes every field by value or const reference.
    static constexpr bool kLeavesFields = true;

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
    // A u16 count, then the values; a list longer than the count can say fails the writer.
    template <typename T>
    void List(const QVector<T>& values);

    // The same fields in the call shape of a field list ("field lists" below).
    void Bool(const char*, bool value) { Bool(value); }
    void U8(const char*, quint8 value) { U8(value); }
    void I8(const char*, qint8 value) { I8(value); }
    void U16(const char*, quint16 value) { U16(value); }
    void I16(const char*, qint16 value) { I16(value); }
    void U32(const char*, quint32 value) { U32(value); }
    void I32(const char*, qint32 value) { I32(value); }
    void U64(const char*, quint64 value) { U64(value); }
    void I64(const char*, qint64 value) { I64(value); }
    void Float(const char*, float value) { Float(value); }
    void Double(const char*, double value) { Double(value); }
    void String(const char*, const QString& value) { String(value); }
    void Buffer(const char*, const QByteArray& value) { Buffer(value); }
    void BigBuffer(const char*, const QByteArray& value) { BigBuffer(value); }
    template <typename T>
    void List(const char*, const QVector<T>& values) { List(values); }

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

// ---- counted lists

namespace FieldLists {
template <typename T>
constexpr bool kListElement = std::is_same_v<T, quint8> || std::is_same_v<T, quint32> || std::is_same_v<T, quint64>;
// One address per member type, so that a tape entry says what it points to.
template <typename T>
inline constexpr char kTypeTag = 0;
}

template <typename T>
void S_TFieldReader::List(QVector<T>& values)
{
    static_assert(FieldLists::kListElement<T>);
    quint16 count = 0;
    U16(count);
    if (m_failed) return;
    if (!Has(qint64(count) * qint64(sizeof(T)))) {
        Fail();
        return;
    }
    QVector<T> read;
    read.reserve(count);
    for (int i = 0; i < count; ++i) {
        T value = 0;
        if constexpr (sizeof(T) == 1)
            U8(value);
        else if constexpr (sizeof(T) == 4)
            U32(value);
        else
            U64(value);
        read.append(value);
    }
    values = read;
}

template <typename T>
void S_TFieldWriter::List(const QVector<T>& values)
{
    static_assert(FieldLists::kListElement<T>);
    if (values.size() > kMaxShortField) {
        Fail();
        return;
    }
    U16(quint16(values.size()));
    for (const T value : values) {
        if constexpr (sizeof(T) == 1)
            U8(value);
        else if constexpr (sizeof(T) == 4)
            U32(value);
        else
            U64(value);
    }
}

// ---- field lists
//
// A message class whose body is a plain sequence of fields lists them once, in wire order,
// in one member template:
//
//     template <class V>
//     void Fields(V& v)
//     {
//         v.U64("session_id", session_id);
//         v.U8("slot_id", slot_id);
//     }
//
// Each call names the field's encoding (the methods of the reader and the writer above),
// its name (the peer codec's, under which the cross-check compares it) and the member.
// The reader and the writer are visitors of such a list, and so are the classes below:
// the size of the body, and the copy of one message's fields into another of its class.
// A list visits the same members in the same order whatever their values, so that two
// walks over two messages of one class pair up field by field.

// Sums the bytes each field takes on the wire.
class S_TFieldSizer
{
public:
    // Walks a const message: takes every field by value or const reference.
    static constexpr bool kLeavesFields = true;

    void Bool(const char*, bool) { m_size += 1; }
    void U8(const char*, quint8) { m_size += 1; }
    void I8(const char*, qint8) { m_size += 1; }
    void U16(const char*, quint16) { m_size += 2; }
    void I16(const char*, qint16) { m_size += 2; }
    void U32(const char*, quint32) { m_size += 4; }
    void I32(const char*, qint32) { m_size += 4; }
    void U64(const char*, quint64) { m_size += 8; }
    void I64(const char*, qint64) { m_size += 8; }
    void Float(const char*, float) { m_size += 4; }
    void Double(const char*, double) { m_size += 8; }
    void String(const char*, const QString& value) { m_size += quint32(StringFieldSize(value)); }
    void Buffer(const char*, const QByteArray& value) { m_size += quint32(BufferFieldSize(value)); }
    void BigBuffer(const char*, const QByteArray& value) { m_size += quint32(BigBufferFieldSize(value)); }
    template <typename T>
    void List(const char*, const QVector<T>& values)
    {
        m_size += 2u + quint32(sizeof(T)) * quint32(values.size());
    }

    quint32 Size() const { return m_size; }

private:
    quint32 m_size = 0;
};

// Base of the visitors that treat every field alike whatever its encoding: each call goes
// to Derived::Field(name, member), with the member as const as the walk made it.
template <class Derived>
class S_TFieldVisitor
{
public:
    template <typename T> void Bool(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void U8(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void I8(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void U16(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void I16(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void U32(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void I32(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void U64(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void I64(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void Float(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void Double(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void String(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void Buffer(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void BigBuffer(const char* name, T& value) { Self().Field(name, value); }
    template <typename T> void List(const char* name, T& value) { Self().Field(name, value); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// The fields of one message, by name and address, for a second walk over another message.
class S_TFieldTape : public S_TFieldVisitor<S_TFieldTape>
{
public:
    static constexpr bool kLeavesFields = true;

    struct S_TEntry
    {
        const char* name;
        const char* type;
        const void* field;
    };

    template <typename T>
    void Field(const char* name, const T& value)
    {
        m_entries.append(S_TEntry{name, &FieldLists::kTypeTag<T>, &value});
    }

    const QVarLengthArray<S_TEntry, 32>& Entries() const { return m_entries; }

private:
    QVarLengthArray<S_TEntry, 32> m_entries;
};

// Assigns each field of the message it walks from the field of the same name and rank on
// the tape. A list that would pair two different fields (one that branches on a value) stops
// the copy there instead of mixing types.
class S_TFieldCopier : public S_TFieldVisitor<S_TFieldCopier>
{
public:
    explicit S_TFieldCopier(const S_TFieldTape& tape) : m_tape(tape) {}

    template <typename T>
    void Field(const char* name, T& value)
    {
        const auto& entries = m_tape.Entries();
        if (m_failed || m_at >= entries.size() || entries[m_at].type != &FieldLists::kTypeTag<T>
            || std::strcmp(entries[m_at].name, name) != 0) {
            m_failed = true;
            return;
        }
        value = *static_cast<const T*>(entries[m_at++].field);
    }

    bool Failed() const { return m_failed; }

private:
    const S_TFieldTape& m_tape;
    int m_at = 0;
    bool m_failed = false;
};

// The field list of a const message, for a visitor that only looks at the fields (the
// writer, the sizer, a tape); none of them writes through the references it is given.
template <class M, class V>
void VisitFields(const M& message, V& visitor)
{
    static_assert(V::kLeavesFields, "only a visitor that leaves the fields as they are walks a const message");
    const_cast<M&>(message).Fields(visitor);
}
