#pragma once
#include "c_tsynchitem.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

// The synchronised form of a resource, the only form in which a resource travels or is
// stored: a synchronised item whose data entries carry the resource's fields (entry 0 is
// [u8 type, u8 location]). For a sub-image the parent id travels in the item's i32 field at
// offset 23 of the record (GetParentID/SetParentID).
class C_TSynchResource : public C_TSynchItem
{
public:
    static constexpr quint16 kEntryKind = 0;    // u8 type, u8 location
    static constexpr quint16 kEntryFields = 1;  // path and owner, font family, or stream fields
    static constexpr quint16 kEntryImage = 2;   // the 18 image bytes

    // Writes entry 0 (with a passing owner when the form has none).
    C_TSynchResource(qint32 type, qint32 location);
    ~C_TSynchResource() override = default;

    // Stores both and rewrites entry 0.
    void SetResType(qint32 type, qint32 location);
    qint32 GetResType() const { return m_resType; }
    qint32 GetResLocation() const { return m_resLocation; }

    // The item's record, then type and location from entry 0.
    bool Deserialize(const QByteArray& bytes) override;
    // Same id, owner, flag, type, location and data entries.
    C_TSynchResource* Clone() const override;

    // Stores an entry, with the passing owner when the form has none.
    bool SetEntry(quint16 key, const QByteArray& bytes);
    // The flag field: a sub-image's parent id (with the passing owner when none).
    bool SetParentResource(quint32 parentId);

    // A string as the entries carry it: u16 byte count, then the UTF-8 bytes.
    static QByteArray PackString(const QString& text);
    // Reads an entry front to back, never past its end: what is missing reads as empty or 0.
    struct S_TReader
    {
        explicit S_TReader(const QByteArray& bytes) : m_bytes(bytes) {}
        bool Has(int bytes) const;
        int Remaining() const { return m_bytes.size() - m_at; }
        QString String();
        template <typename T>
        T Scalar()
        {
            if (!Has(int(sizeof(T)))) {
                m_at = m_bytes.size();
                return T(0);
            }
            const T value = qFromLittleEndian<T>(m_bytes.constData() + m_at);
            m_at += int(sizeof(T));
            return value;
        }

        QByteArray m_bytes;
        int m_at = 0;
    };

private:
    qint32 m_resType = 0;
    qint32 m_resLocation = 0;
};
