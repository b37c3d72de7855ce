#pragma once
#include "i_tserialize.h"

#include <QByteArray>
#include <QString>

// The synchronised item as the item-carrying messages see it: an object that gives and
// takes its record bytes. For now it holds the record opaquely; the item model gives the
// bytes their meaning, under the same class and operation names.
class C_TSynchItem : public I_TSerialize
{
public:
    explicit C_TSynchItem(const QString& className = QString());
    ~C_TSynchItem() override = default;

    QByteArray Serialize() const override;
    quint32 GetSerializedSize() const override;
    // Takes a non-empty record; an empty one is refused and the item keeps what it held.
    bool Deserialize(const QByteArray& bytes) override;
    I_TSerialize* Clone() const override;

    // Replaces the record outright, as an edit of the item would change it.
    void SetRecordBytes(const QByteArray& bytes) { m_record = bytes; }
    const QString& GetClass() const { return m_class; }

private:
    QString m_class;
    QByteArray m_record;
};
