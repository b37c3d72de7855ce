#include "c_tsynchresource.h"

#include "titemrecord.h"

#include <QtEndian>

namespace {
// The owner a form takes for the length of a write when it has none: a synchronised item
// accepts data only while it is owned.
constexpr quint64 kSynchResourcePassingOwner = 666;
}  // namespace

C_TSynchResource::C_TSynchResource(qint32 type, qint32 location)
{
    SetResType(type, location);
}

void C_TSynchResource::SetResType(qint32 type, qint32 location)
{
    m_resType = type;
    m_resLocation = location;
    QByteArray entry(2, '\0');
    entry[0] = char(quint8(type));
    entry[1] = char(quint8(location));
    SetEntry(kEntryKind, entry);
}

bool C_TSynchResource::SetEntry(quint16 key, const QByteArray& bytes)
{
    if (GetOwner() != 0) return SetData(key, bytes);
    ForceOwner(kSynchResourcePassingOwner);
    const bool stored = SetData(key, bytes);
    Release();
    return stored;
}

bool C_TSynchResource::SetParentResource(quint32 parentId)
{
    if (GetOwner() != 0) return SetParentID(parentId);
    ForceOwner(kSynchResourcePassingOwner);
    const bool stored = SetParentID(parentId);
    Release();
    return stored;
}

bool C_TSynchResource::Deserialize(const QByteArray& bytes)
{
    S_TItemRecord record;
    if (!TItemRecord::Read(bytes, record)) return false;
    const bool fresh = GetID() == 0;
    if (!C_TSynchItem::Deserialize(bytes)) return false;
    // A new form takes its kind from the record alone, not from its construction.
    bool carriesKind = false;
    for (const auto& entry : qAsConst(record.m_entries))
        if (entry.first == kEntryKind) carriesKind = true;
    if (fresh && !carriesKind) SetEntry(kEntryKind, QByteArray(2, '\0'));
    // A too-short entry 0 reads as none: kind 0, which no resource has.
    const QByteArray entry = GetData(kEntryKind);
    m_resType = entry.size() >= 2 ? quint8(entry[0]) : 0;
    m_resLocation = entry.size() >= 2 ? quint8(entry[1]) : 0;
    return true;
}

C_TSynchResource* C_TSynchResource::Clone() const
{
    auto* copy = new C_TSynchResource(m_resType, m_resLocation);
    copy->SetID(GetID());
    copy->ForceOwner(kSynchResourcePassingOwner);
    copy->SetParentID(GetParentID());
    // The entries as the record lists them (the item keeps its map to itself).
    S_TItemRecord record;
    if (TItemRecord::Read(Serialize(), record))
        for (const auto& entry : qAsConst(record.m_entries)) copy->SetData(entry.first, entry.second);
    copy->ForceOwner(GetOwner());
    return copy;
}

QByteArray C_TSynchResource::PackString(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > 0xFFFF) utf8.truncate(0xFFFF);
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(quint16(utf8.size()), out.data());
    return out + utf8;
}

bool C_TSynchResource::S_TReader::Has(int bytes) const
{
    return bytes >= 0 && m_at + bytes <= m_bytes.size();
}

QString C_TSynchResource::S_TReader::String()
{
    if (!Has(2)) {
        m_at = m_bytes.size();
        return QString();
    }
    const int length = qFromLittleEndian<quint16>(m_bytes.constData() + m_at);
    if (!Has(2 + length)) {
        // The string runs past the entry: read as empty, and nothing after it.
        m_at = m_bytes.size();
        return QString();
    }
    const QString text = QString::fromUtf8(m_bytes.constData() + m_at + 2, length);
    m_at += 2 + length;
    return text;
}
