#include "c_tresourcepacketizer.h"

#include "tlog.h"

#include <QCryptographicHash>

namespace {
// The digest reads files in chunks of this size at most.
constexpr qint64 kSenderDigestChunk = 65535;
// The file's size is compared with the described one once per this many packets.
constexpr int kSenderSizeCheckPeriod = 100;
}  // namespace

C_TResourcePacketizer::C_TResourcePacketizer(quint32 resID, quint32 type, const QString& path)
    : m_path(path), m_resID(resID), m_type(type)
{
    OpenFile(path);
}

C_TResourcePacketizer::C_TResourcePacketizer(quint32 resID, const QByteArray& bytes)
    : m_bytes(bytes),
      m_packetCount(s_TResourcePacket::CountFor(quint32(bytes.size()))),
      m_md5(QCryptographicHash::hash(bytes, QCryptographicHash::Md5)),
      m_dataSize(quint32(bytes.size())),
      m_resID(resID)
{
}

C_TResourcePacketizer::C_TResourcePacketizer(quint32 resID, quint32 type, const QList<s_TResourcePacket>& packets)
    : m_packets(packets), m_packetCount(packets.size()), m_resID(resID), m_type(type)
{
}

C_TResourcePacketizer::C_TResourcePacketizer(const s_TPacketDescription& description, const QString& path)
    : m_path(path),
      m_packetCount(s_TResourcePacket::CountFor(description.m_dataSize)),
      m_md5(description.m_md5),
      m_dataSize(description.m_dataSize),
      m_resID(description.m_resID),
      m_type(description.m_type)
{
    OpenForReading(path);
}

C_TResourcePacketizer::~C_TResourcePacketizer() = default;

bool C_TResourcePacketizer::OpenForReading(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: each packet is read at its own offset, and a read-ahead buffer would hand out
    // bytes the file no longer holds.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        TLOG_ERROR(QStringLiteral("C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file ") + path);
        m_file.reset();
        m_state = kUnreadableSource;
        return false;
    }
    m_file = std::move(file);
    return true;
}

void C_TResourcePacketizer::OpenFile(const QString& path)
{
    if (!OpenForReading(path)) return;
    // A file beyond 4 GiB cannot be described: its size is kept as the u32 it reads as, and
    // the size check of the first packet then stops the transfer.
    m_dataSize = quint32(SourceSize());
    m_packetCount = s_TResourcePacket::CountFor(m_dataSize);
    QCryptographicHash digest(QCryptographicHash::Md5);
    QByteArray chunk;
    while (!m_file->atEnd()) {
        chunk = m_file->read(kSenderDigestChunk);
        if (chunk.isEmpty()) break;
        digest.addData(chunk);
    }
    m_md5 = digest.result();
}

qint64 C_TResourcePacketizer::SourceSize() const
{
    return m_file ? m_file->size() : 0;
}

bool C_TResourcePacketizer::SourceChanged() const
{
    return SourceSize() != qint64(m_dataSize);
}

bool C_TResourcePacketizer::GetNextPacket(s_TResourcePacket& packet)
{
    // A source that failed hands nothing out: after a failed open there is no file, and the
    // count may still be the described one.
    if (m_state != kReady || m_current >= m_packetCount) return false;
    const quint32 index = m_first + quint32(m_current);
    if (m_file) {
        if (m_current % kSenderSizeCheckPeriod == 0 && SourceChanged()) {
            m_state = kCorrupt;
            return false;
        }
        const qint64 length = s_TResourcePacket::LengthOf(index, m_dataSize);
        QByteArray payload;
        if (m_file->seek(s_TResourcePacket::OffsetOf(index))) payload = m_file->read(length);
        // A file cut shorter since the last check reads short: that packet would be refused.
        if (payload.size() != length) {
            m_state = kCorrupt;
            return false;
        }
        packet.m_index = index;
        packet.m_data = payload;
    } else if (!m_bytes.isEmpty()) {
        packet.m_index = index;
        packet.m_data = m_bytes.mid(int(s_TResourcePacket::OffsetOf(index)), int(s_TResourcePacket::kPayloadSize));
    } else if (!m_isRange) {
        packet = m_packets.at(m_current);
    } else {
        return false;
    }
    ++m_current;
    return true;
}

std::unique_ptr<C_TResourcePacketizer> C_TResourcePacketizer::CreatePacketsFor(quint32 first, quint32 count)
{
    if (!IsValid()) return nullptr;
    if (quint64(first) + count > quint64(m_packetCount)) {
        TLOG_ERROR(QStringLiteral("C_TResourcePacketizer::CreatePacketsFor > ") + QString::number(first)
                   + QStringLiteral(" + ") + QString::number(count) + QStringLiteral(" outside file size"));
        return nullptr;
    }
    if (m_file && SourceChanged()) {
        m_state = kCorrupt;
        return nullptr;
    }
    auto range = std::make_unique<C_TResourcePacketizer>(m_resID, m_type, QList<s_TResourcePacket>());
    range->m_isRange = true;
    range->m_first = first;
    range->m_packetCount = int(count);
    range->m_md5 = m_md5;
    range->m_dataSize = m_dataSize;
    if (m_file) {
        range->m_path = m_path;
        // Its own handle: the range and the whole file are read at their own offsets.
        if (!range->OpenForReading(m_path)) {
            m_state = kUnreadableSource;
            return nullptr;
        }
    } else {
        range->m_bytes = m_bytes;  // shared, not copied
    }
    return range;
}

s_TPacketDescription C_TResourcePacketizer::GetDescription() const
{
    s_TPacketDescription description;
    description.m_md5 = m_md5;
    description.m_dataSize = m_dataSize;
    description.m_resID = m_resID;
    description.m_type = m_type;
    return description;
}

qint64 C_TResourcePacketizer::GetProgressBytes() const
{
    if (m_isRange) {
        const qint64 start = s_TResourcePacket::OffsetOf(m_first);
        return qMin<qint64>(s_TResourcePacket::OffsetOf(m_first + quint32(m_current)), m_dataSize) - start;
    }
    if (m_current < m_packetCount) return s_TResourcePacket::OffsetOf(quint32(m_current));
    return qint64(m_dataSize);
}

QByteArray C_TResourcePacketizer::GetData()
{
    if (!m_file) return m_bytes;
    if (m_file->size() > kMaxInMemoryBytes) {
        TLOG_ERROR(QStringLiteral("C_TResourcePacketizer::GetData() data too big for memory ")
                   + QString::number(m_file->size()));
        return QByteArray();
    }
    if (!m_file->seek(0)) return QByteArray();
    return m_file->readAll();
}

QString C_TResourcePacketizer::GetFileName() const
{
    return m_file ? m_file->fileName() : QString();
}

bool C_TResourcePacketizer::IsValid()
{
    // A range is part of the data, never the whole of it.
    return !m_isRange && (m_file || !m_bytes.isEmpty());
}

void C_TResourcePacketizer::Reset()
{
    m_current = 0;
    m_state = kReady;
    if (m_isRange) {
        // Its size and digest are the whole data's: the file is opened again, not read.
        if (!m_path.isEmpty()) {
            m_file.reset();
            OpenForReading(m_path);
        }
        return;
    }
    if (m_file || !m_path.isEmpty()) {
        m_file.reset();
        OpenFile(m_path);
    }
}
