#pragma once
// Counted id lists of the item messages: a u16 count, then that many u32 item ids or u64
// user ids.
#include "tprotocolfields.h"

#include <QVector>
#include <type_traits>

// Replaces ids with the list read. A list that would pass the end of the body is not read
// (ids unchanged) and fails the reader; nothing is reserved before the bytes are known
// to be there.
template <typename T>
void ReadCountedIds(S_TFieldReader& reader, QVector<T>& ids)
{
    static_assert(std::is_same_v<T, quint32> || std::is_same_v<T, quint64>);
    quint16 count = 0;
    reader.U16(count);
    if (reader.Failed()) return;
    if (!reader.Has(qint64(count) * qint64(sizeof(T)))) {
        reader.Fail();
        return;
    }
    QVector<T> read;
    read.reserve(count);
    for (int i = 0; i < count; ++i) {
        T id = 0;
        if constexpr (sizeof(T) == 4)
            reader.U32(id);
        else
            reader.U64(id);
        read.append(id);
    }
    ids = read;
}

// False, with the writer failed, for a list longer than a u16 count can say.
template <typename T>
bool WriteCountedIds(S_TFieldWriter& writer, const QVector<T>& ids)
{
    static_assert(std::is_same_v<T, quint32> || std::is_same_v<T, quint64>);
    if (ids.size() > 0xFFFF) {
        writer.Fail();
        return false;
    }
    writer.U16(quint16(ids.size()));
    for (const T id : ids) {
        if constexpr (sizeof(T) == 4)
            writer.U32(id);
        else
            writer.U64(id);
    }
    return true;
}
