/*
 * Converts item records between little-endian bytes and S_TItemRecord. Read picks a layout from
 * the first byte, walks the bytes with a cursor whose first failure sticks, and hands the result
 * out only when every field fitted. Write produces version 3 whatever version was read, and takes
 * its texts through the same TextBytes cut that WrittenSize counts. Member records stay raw bytes
 * at this level, so a malformed one does not make the outer record fail.
 */
#include "titemrecord.h"

#include <QtEndian>

namespace {

// Bounds-checked reads over one record: a read that would pass the end fails the reader,
// reads nothing, and every later read fails too.
class C_Cursor
{
public:
    explicit C_Cursor(const QByteArray& bytes, int offset = 0) : m_bytes(bytes), m_offset(offset) {}

    // Compares in 64 bits against what is left, so a large count cannot wrap round and pass the
    // test.
    bool Has(qint64 count) const { return m_ok && count >= 0 && count <= qint64(m_bytes.size()) - m_offset; }
    bool Ok() const { return m_ok; }
    int Offset() const { return m_offset; }

    template <typename T>
    T Scalar()
    {
        // A failed read yields 0, so an element count taken past the end becomes 0 and its loop
        // does not run.
        if (!Has(sizeof(T))) return Fail<T>();
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += int(sizeof(T));
        return value;
    }
    // u16 length and that many bytes; the bytes must all be inside.
    QByteArray Block()
    {
        const quint16 length = Scalar<quint16>();
        if (!Has(length)) return Fail<QByteArray>();
        const QByteArray out = m_bytes.mid(m_offset, length);
        m_offset += length;
        return out;
    }
    QString Text()
    {
        const quint16 length = Scalar<quint16>();
        if (!Has(length)) return Fail<QString>();
        const QString out = QString::fromUtf8(m_bytes.constData() + m_offset, length);
        m_offset += length;
        return out;
    }
    // count u64 values; the count is checked before anything is allocated.
    bool Words(int count, QList<quint64>& out)
    {
        if (!Has(qint64(count) * 8)) {
            Fail<int>();
            return false;
        }
        out.reserve(count);
        for (int i = 0; i < count; ++i) out.append(Scalar<quint64>());
        return m_ok;
    }

private:
    template <typename T>
    T Fail()
    {
        m_ok = false;
        return T();
    }

    // Held by reference: the record's bytes must outlive the cursor.
    const QByteArray& m_bytes;
    int m_offset;
    bool m_ok = true;
};

bool ReadLegacy(const QByteArray& bytes, S_TItemRecord& r)
{
    const bool v1 = quint8(bytes.at(0)) == 1;
    if (v1 && bytes.size() < TItemRecord::kMinRecordSize) return false;
    C_Cursor c(bytes, v1 ? 1 : 0);
    r.m_version = v1 ? 1 : 0;
    r.m_id = c.Scalar<quint32>();
    r.m_owner = c.Scalar<quint64>();
    if (v1 && !c.Words(c.Scalar<quint16>(), r.m_lockers)) return false;
    r.m_parentID = c.Scalar<quint32>();
    const quint16 count = c.Scalar<quint16>();
    for (int i = 0; i < count && c.Ok(); ++i) {
        if (!c.Has(4)) return false;
        const quint16 key = c.Scalar<quint16>();
        if (key != 0) {
            const QByteArray data = c.Block();
            if (c.Ok()) r.m_entries.append({key, data});
            continue;
        }
        // The flag words: one u64 for each m with 8 m below the byte count.
        const quint16 byteCount = c.Scalar<quint16>();
        // A byte count of 9 gives (9 + 7) / 8 = 2 words, so 16 bytes are consumed, not 9.
        const int words = (byteCount + 7) / 8;
        if (!c.Has(qint64(words) * 8)) return false;
        r.m_hasLegacyFlags = true;
        for (int m = 0; m < words; ++m) r.m_legacyFlagWords.append({m, c.Scalar<quint64>()});
    }
    return c.Ok();
}

}  // namespace

namespace TItemRecord {

quint32 ReadRecordID(const QByteArray& bytes, qint32 offset)
{
    if (offset < 0 || offset >= bytes.size()) return 0;
    // A first byte of 0 already belongs to the id: 00 01 00 00 reads as 256, and 03 00 01 00 00
    // skips the version byte to give the same id.
    const int at = bytes.at(offset) == 0 ? offset : offset + 1;
    if (qint64(at) + 4 > bytes.size()) return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool Read(const QByteArray& bytes, S_TItemRecord& out)
{
    if (bytes.size() < kMinReadSize) return false;
    S_TItemRecord r;
    if (quint8(bytes.at(0)) < 2) {
        if (!ReadLegacy(bytes, r)) return false;
        out = r;
        return true;
    }
    if (bytes.size() < kMinRecordSize) return false;
    C_Cursor c(bytes);
    r.m_version = c.Scalar<quint8>();
    r.m_id = c.Scalar<quint32>();
    r.m_type = c.Scalar<quint8>();
    r.m_className = c.Text();
    r.m_name = c.Text();
    r.m_owner = c.Scalar<quint64>();
    if (!c.Words(c.Scalar<quint16>(), r.m_lockers)) return false;
    if (!c.Words(c.Scalar<quint16>(), r.m_flagWords)) return false;
    r.m_hasZone = r.m_version == 3;
    // The zone byte may be consumed for version 3 only: in any other version that would shift the
    // parent id and everything behind it by one byte.
    r.m_zone = r.m_hasZone ? c.Scalar<quint8>() : 1;
    r.m_parentID = c.Scalar<quint32>();
    const quint16 properties = c.Scalar<quint16>();
    for (int i = 0; i < properties && c.Ok(); ++i) {
        if (!c.Has(4)) return false;
        const quint16 id = c.Scalar<quint16>();
        const QByteArray data = c.Block();
        if (c.Ok()) r.m_entries.append({id, data});
    }
    const quint16 members = c.Scalar<quint16>();
    for (int i = 0; i < members && c.Ok(); ++i) {
        const QByteArray member = c.Block();
        if (c.Ok()) r.m_members.append(member);
    }
    // Bytes left over after the last member are ignored, not refused.
    if (!c.Ok()) return false;
    out = r;
    return true;
}

QByteArray TextBytes(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= kMaxEntrySize) return bytes;
    // The first byte left out may continue a character begun inside: drop that one too.
    int cut = kMaxEntrySize;
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80) --cut;
    // For example, a three-byte character at indexes 65534 to 65536 has a continuation byte at
    // 65535, so cut steps back once to 65534 and the whole character goes.
    bytes.truncate(cut);
    return bytes;
}

int TextSize(const QString& text)
{
    return TextBytes(text).size();
}

quint32 SizeOf(int classBytes, int nameBytes, int lockers, int flagWords, quint64 entriesBytes,
               quint64 membersBytes)
{
    // The fixed part of version 3 is 1+4+1+2+2+8+2+2+1+4+2+2 = 31 bytes. A 3-byte class, a 2-byte
    // name and one locker make 31 + 3 + 2 + 8 = 44.
    const quint64 size = quint64(kMinRecordSize) + quint64(classBytes) + quint64(nameBytes) + 8 * quint64(lockers)
                         + 8 * quint64(flagWords) + entriesBytes + membersBytes;
    return quint32(qMin<quint64>(size, 0xFFFFFFFFu));
}

quint32 WrittenSize(const S_TItemRecord& r)
{
    quint64 entries = 0, members = 0;
    // An entry costs its u16 id and u16 length besides its bytes, a member only its length.
    for (const auto& e : r.m_entries) entries += 4 + quint64(e.second.size());
    for (const QByteArray& m : r.m_members) members += 2 + quint64(m.size());
    return SizeOf(TextSize(r.m_className), TextSize(r.m_name), r.m_lockers.size(), r.m_flagWords.size(),
                  entries, members);
}

QByteArray Write(const S_TItemRecord& r)
{
    const QByteArray className = TextBytes(r.m_className);
    const QByteArray name = TextBytes(r.m_name);
    // The counts are capped at what a u16 holds, so that each number written matches the elements
    // that follow it; elements past 65535 are dropped.
    const int lockers = qMin(r.m_lockers.size(), kMaxEntrySize);
    const int words = qMin(r.m_flagWords.size(), kMaxEntrySize);
    const int entries = qMin(r.m_entries.size(), kMaxEntrySize);
    const int members = qMin(r.m_members.size(), kMaxEntrySize);
    QByteArray out;
    out.reserve(int(WrittenSize(r)));
    auto u8 = [&](quint8 v) { out.append(char(v)); };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u64 = [&](quint64 v) {
        char b[8];
        qToLittleEndian(v, b);
        out.append(b, 8);
    };
    auto block = [&](const QByteArray& bytes) {
        u16(quint16(bytes.size()));
        out.append(bytes);
    };
    // The record's m_version is not consulted. Flag words read from versions 0 and 1 sit in
    // m_legacyFlagWords, which is not written: they must be in m_flagWords beforehand to be kept.
    u8(3);
    u32(r.m_id);
    u8(r.m_type);
    block(className);
    block(name);
    u64(r.m_owner);
    u16(quint16(lockers));
    for (int i = 0; i < lockers; ++i) u64(r.m_lockers.at(i));
    u16(quint16(words));
    for (int i = 0; i < words; ++i) u64(r.m_flagWords.at(i));
    u8(r.m_zone);
    u32(r.m_parentID);
    u16(quint16(entries));
    for (int i = 0; i < entries; ++i) {
        u16(r.m_entries.at(i).first);
        // The cut keeps the u16 length equal to the bytes appended; a longer entry would wrap its
        // length and a reader would lose its place.
        block(r.m_entries.at(i).second.left(kMaxEntrySize));
    }
    u16(quint16(members));
    for (int i = 0; i < members; ++i) block(r.m_members.at(i).left(kMaxEntrySize));
    return out;
}

}  // namespace TItemRecord
