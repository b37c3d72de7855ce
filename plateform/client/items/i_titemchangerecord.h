#pragma once
#include "i_titem.h"

// Gives the synchronised-item record slots of a table item their own names: for a table
// item they answer the change record, while the serialisation slots answer the full record
// (see I_TItemFullRecord). A caller holding the concrete item names the one it means.
class I_TItemChangeRecord : public I_TItem
{
public:
    quint32 GetSerializedSize() const final { return GetChangeRecordSize(); }
    QByteArray Serialize() const final { return SerializeChangeRecord(); }

    virtual quint32 GetChangeRecordSize() const = 0;
    // Empties the list of changed properties and clears the members' modified marks.
    virtual QByteArray SerializeChangeRecord() const = 0;
};
