#pragma once
#include "s_titemrecord.h"

#include <QByteArray>
#include <QtGlobal>

// The item record's layout, shared by the table items and the plain synchronised items:
// version 3 (u8 3, u32 id, u8 type, class and name texts, u64 owner, u16 + u64 lockers,
// u16 + u64 flag words, u8 zone, u32 parent, u16 + property entries, u16 + member records),
// version 2 (no zone byte), and the two older forms without type, class, name or members.
namespace TItemRecord {

// The smallest version-2/3 record: empty texts and lists.
constexpr int kMinRecordSize = 31;
// Below this nothing is a record, whatever its version.
constexpr int kMinReadSize = 18;
// Longest entry a u16 length can describe.
constexpr int kMaxEntrySize = 0xFFFF;

// The id of the record that starts at offset, where its version puts it: bytes 0 to 3 for
// the form without a version byte (first byte 0), bytes 1 to 4 otherwise. 0 when the bytes
// are too short.
quint32 ReadRecordID(const QByteArray& bytes, qint32 offset = 0);

// Reads a record of any version into out (first byte 0: no version byte; 1: version 1; 2
// and above: version 2 or, for exactly 3, with the zone byte). Every count and length is
// checked against the end before it is read: a record that ends inside a field, or is
// shorter than its version's minimum, gives false and leaves out as it was. Logs nothing.
bool Read(const QByteArray& bytes, S_TItemRecord& out);

// The UTF-8 bytes of a class or name text as the record carries them: cut at the last whole
// character within a u16 length.
QByteArray TextBytes(const QString& text);
// Their count, what a record of that text spends on it besides the length field.
int TextSize(const QString& text);

// The version-3 record of the fields (class and name through TextBytes; entries and members
// written as given: the caller leaves out what does not fit a u16 length).
QByteArray Write(const S_TItemRecord& record);
// Its exact length.
quint32 WrittenSize(const S_TItemRecord& record);
// The length of a version-3 record with these parts, without building it (texts counted
// with TextSize).
quint32 SizeOf(int classBytes, int nameBytes, int lockers, int flagWords, quint64 entriesBytes,
               quint64 membersBytes);

}  // namespace TItemRecord
