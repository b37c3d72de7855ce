#pragma once
#include "i_tserialize.h"

// Gives the serialisation slots of a table item their own names: they answer the full
// record (item files, item lists, the release message), while the synchronised-item slots
// answer the change record (see I_TItemChangeRecord).
class I_TItemFullRecord : public I_TSerialize
{
public:
    quint32 GetSerializedSize() const final { return GetFullRecordSize(); }
    QByteArray Serialize() const final { return SerializeFullRecord(); }

    virtual quint32 GetFullRecordSize() const = 0;
    virtual QByteArray SerializeFullRecord() const = 0;
};
