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

// The record with a different parent id (version 3).
inline QByteArray WithParent(QByteArray record, quint32 parent, int zoneAt = 22)
{
    for (int i = 0; i < 4; ++i) record[zoneAt + 1 + i] = char((parent >> (8 * i)) & 0xFF);
    return record;
}

}  // namespace TItemRecordSamples
