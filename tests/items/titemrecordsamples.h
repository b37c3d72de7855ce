#pragma once
// Item records that several item tests read and write.
#include <QByteArray>
#include <QList>
#include <QString>

namespace TItemRecordSamples {

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Item 3355443, type 1, class "Card", no name, owner 0x0102030405060708, lockers [0x0A],
// flag 4, zone 3, parent 50, shared property 8 TDouble {100, 50}.
inline QByteArray Card()
{
    return Hex("03 33 33 33 00 01 04 00 43 61 72 64 00 00 08 07 06 05 04 03 02 01 01 00 0a 00 00 00 00 00 00 00 "
               "01 00 10 00 00 00 00 00 00 00 03 32 00 00 00 01 00 08 00 0c 00 02 00 02 00 00 00 c8 42 00 00 48 42 "
               "00 00");
}

// The same item's change record once nothing is modified.
inline QByteArray CardQuietChange()
{
    return Hex("03 33 33 33 00 01 04 00 43 61 72 64 00 00 08 07 06 05 04 03 02 01 00 00 00 00 03 32 00 00 00 00 00 "
               "00 00");
}

// Version 1: item 3355443, owner 0x0A, no lockers, parent 50, one key-0 entry of 16 bytes
// (flag words 0x10 and 0x01: flags 4 and 64).
inline QByteArray Legacy1()
{
    return Hex("01 33 33 33 00 0a 00 00 00 00 00 00 00 00 00 32 00 00 00 01 00 00 00 10 00 10 00 00 00 00 00 00 00 "
               "01 00 00 00 00 00 00 00");
}

// A bare version-3 record: id, type, owner and the rest empty (31 bytes); version byte and
// zone as given.
inline QByteArray Bare(quint32 id, quint8 type = 0, quint64 owner = 0, quint8 version = 3, quint8 zone = 1)
{
    QByteArray r;
    r.append(char(version));
    for (int i = 0; i < 4; ++i) r.append(char((id >> (8 * i)) & 0xFF));
    r.append(char(type));
    r.append(QByteArray(4, 0));  // class, name
    for (int i = 0; i < 8; ++i) r.append(char((owner >> (8 * i)) & 0xFF));
    r.append(QByteArray(4, 0));  // lockers, flag words
    if (version == 3) r.append(char(zone));
    r.append(QByteArray(4, 0));  // parent
    r.append(QByteArray(4, 0));  // properties, members
    return r;
}

// A bare version-3 record carrying the given member records.
inline QByteArray WithMembers(quint32 id, quint64 owner, const QList<QByteArray>& members)
{
    QByteArray r = Bare(id, 0, owner);
    r.chop(2);
    r.append(char(members.size() & 0xFF));
    r.append(char(members.size() >> 8));
    for (const QByteArray& m : members) {
        r.append(char(m.size() & 0xFF));
        r.append(char(m.size() >> 8));
        r.append(m);
    }
    return r;
}

// Bare records nested depth deep, the outermost with the given id, each member one id
// above its container.
inline QByteArray Nested(quint32 id, int depth)
{
    QByteArray r = Bare(id + quint32(depth) - 1);
    for (int level = depth - 2; level >= 0; --level) r = WithMembers(id + quint32(level), 0, {r});
    return r;
}
// The deepest nesting of bare records whose outermost record still fits a u16 length.
constexpr int kDeepestNesting = 1 + (0xFFFF - 31) / 33;

// Class or name texts longer than a u16 length, and the whole characters a record keeps of
// them: the first keptUnits UTF-16 units, keptBytes in UTF-8.
struct LongText
{
    const char* what;
    QString text;
    int keptBytes;
    int keptUnits;
};
inline QList<LongText> LongTexts()
{
    const QString euro = QString::fromUtf8("\u20ac");
    const QString acute = QString::fromUtf8("\u00e9");
    const QString smile = QString::fromUcs4(U"\U0001F600");
    return {
        {"65535 ASCII bytes fit", QString(65535, 'a'), 65535, 65535},
        {"70000 ASCII", QString(70000, 'a'), 65535, 65535},
        {"70000 euro signs end on a character", euro.repeated(70000), 65535, 21845},
        {"a cut inside a euro sign", QStringLiteral("a") + euro.repeated(30000), 65533, 21845},
        {"a cut inside a two-byte character", acute.repeated(40000), 65534, 32767},
        {"a cut inside a four-byte character", QStringLiteral("a") + smile.repeated(20000), 65533, 1 + 2 * 16383},
    };
}

// The record with a different parent id (version 3).
inline QByteArray WithParent(QByteArray record, quint32 parent, int zoneAt = 22)
{
    for (int i = 0; i < 4; ++i) record[zoneAt + 1 + i] = char((parent >> (8 * i)) & 0xFF);
    return record;
}

}  // namespace TItemRecordSamples
