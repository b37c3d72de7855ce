#pragma once
#include <QByteArray>
#include <QtGlobal>

// Serialisation of message payloads, items, properties and managers.
class I_TSerialize
{
public:
    // The object's byte form.
    virtual QByteArray Serialize() const = 0;
    virtual quint32 GetSerializedSize() const = 0;
    // Reads the byte form; true on success.
    virtual bool Deserialize(const QByteArray& bytes) = 0;
    // A new object of the same class with the same content, owned by the caller.
    virtual I_TSerialize* Clone() const = 0;
    virtual ~I_TSerialize() = default;
};
