#pragma once
#include "c_tsynchitem.h"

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

private:
    qint32 m_resType = 0;
    qint32 m_resLocation = 0;
};
