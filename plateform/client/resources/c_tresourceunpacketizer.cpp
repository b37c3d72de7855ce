/*
 * Rebuilds a transferred object from numbered packets. AddPacket checks index and length, Store
 * puts the bytes at the packet's offset, and m_missing tells GetMissing what is still to be asked
 * for. Once nothing is missing, IsValid compares the MD5 and remembers a match; Reset puts every
 * packet back on the missing list. Whether m_file is set decides throughout if the bytes live in
 * the temporary file or in m_buffer. GetData and SaveToFile do not check completeness, so IsValid
 * comes before them.
 */
#include "c_tresourceunpacketizer.h"

#include "s_tresourcedata.h"
#include "s_tresourcepacket.h"
#include "tlog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

namespace {
constexpr qint64 kReceiverDigestChunk = 65535;
// Copies of a temporary file (SaveToFile) go through memory in pieces of this size.
constexpr qint64 kReceiverCopyChunk = 1 << 20;
}  // namespace

// Members are built in the order the header declares them, so m_packetCount must stay declared
// before m_missing, which is built from it.
C_TResourceUnPacketizer::C_TResourceUnPacketizer(const s_TPacketDescription& description, bool inMemory)
    : m_description(description),
      m_packetCount(s_TResourcePacket::CountFor(description.m_dataSize)),
      m_missing(quint32(m_packetCount))
{
    if (inMemory) {
        ReserveMemory();
        return;
    }
    // Qt answers an empty path for a temporary folder that does not exist: the name would
    // then land in the root folder, so that counts as a file that cannot be made.
    const QString folder = QDir::tempPath();
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/qellan-packets-XXXXXX"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !file->open()) {
        const QString name = file->fileName().isEmpty() ? file->fileTemplate() : file->fileName();
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer() Cannot open temporary file ") + name);
        // Set before ReserveMemory, which replaces it with kCorrupt if memory fails as well. As
        // m_file stays null, the packets go to m_buffer.
        m_state = kNoTemporaryFile;
        ReserveMemory();
        return;
    }
    // The file gets its full length first, so packets can then be written at their offsets in any
    // order.
    if (!file->resize(qint64(description.m_dataSize))) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer() Cannot reserve temporary file size ")
                   + QString::number(description.m_dataSize));
        file->close();
        file->remove();
        m_state = kNoTemporaryFile;
        ReserveMemory();
        return;
    }
    m_file = std::move(file);
}

C_TResourceUnPacketizer::~C_TResourceUnPacketizer() = default;

bool C_TResourceUnPacketizer::ReserveMemory()
{
    const qint64 size = m_description.m_dataSize;
    // The bound is checked before the cast to int below, which could not carry a larger size.
    bool ok = size <= kMaxInMemoryBytes;
    if (ok) {
        // The size is a peer's word: an allocation refused is a refused transfer, not a crash.
        try {
            m_buffer = QByteArray(int(size), '\0');
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer() Cannot reserve memory size ") + QString::number(size));
        m_buffer = QByteArray();
        m_noBuffer = true;
        m_state = kCorrupt;
    }
    return ok;
}

bool C_TResourceUnPacketizer::Store(quint32 index, const QByteArray& payload)
{
    const qint64 offset = s_TResourcePacket::OffsetOf(index);
    if (m_file) {
        // Flushed at once: the file is the transfer's state, read by name by whoever takes it.
        if (!m_file->seek(offset) || m_file->write(payload) != payload.size() || !m_file->flush()) {
            TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::AddPacket cannot write packet ") + QString::number(index)
                       + QStringLiteral(" to ") + m_file->fileName());
            return false;
        }
        return true;
    }
    const qint64 end = offset + payload.size();
    if (end > m_buffer.size()) m_buffer.resize(int(end));
    // As many bytes go out as come in, so the buffer keeps its length and the packets behind this
    // one do not shift.
    m_buffer.replace(int(offset), payload.size(), payload);
    return true;
}

bool C_TResourceUnPacketizer::AddPacket(const S_TResourceData* packet)
{
    if (!packet) return false;
    if (m_noBuffer) return false;
    const quint32 index = packet->m_packetIndex;
    const quint32 length = quint32(packet->m_buff.size());
    const quint32 count = quint32(m_packetCount);
    const quint32 rest = m_description.m_dataSize % s_TResourcePacket::kPayloadSize;
    // This also refuses every index when the count is 0, so count - 1 below cannot wrap around.
    if (index >= count) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::AddPacket Index overflow ") + QString::number(index));
        m_state = kCorrupt;
        return false;
    }
    const bool last = index == count - 1;
    // For data of two full payloads and 10 bytes, rest is 10 and the last packet must hold exactly
    // 10. For exactly two payloads rest is 0 and the last one must be full like the others.
    const quint32 expected = (last && rest != 0) ? rest : s_TResourcePacket::kPayloadSize;
    if (length != expected) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::AddPacket buffer bad size ") + QString::number(length));
        m_state = kCorrupt;
        return false;
    }
    // Unlike a bad index or length, a failed write leaves the state alone and the packet on the
    // missing list, so it can be asked for again.
    if (!Store(index, packet->m_buff)) return false;
    m_hasData = true;
    // The bytes may have changed under a digest already checked.
    m_verified = false;
    // A repeated packet is written again and accepted, but only its first arrival adds to the
    // progress.
    if (m_missing.Remove(index)) {
        m_received += length;
    } else {
        TLOG_WARNING(QStringLiteral("C_TResourceUnPacketizer::AddPacket > packet ") + QString::number(index)
                     + QStringLiteral(" was not missing"));
    }
    return true;
}

bool C_TResourceUnPacketizer::GetMissing(quint32& first, quint32& count)
{
    // Any other state, kNoTemporaryFile included, ends the asking until Reset makes the state
    // kReady again.
    if (m_state != kReady) return false;
    return m_missing.GetFirstRange(first, count);
}

QByteArray C_TResourceUnPacketizer::GetData()
{
    if (!m_file) return m_buffer;
    if (!m_file->isOpen() && !m_file->open()) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::GetData() Cannot open temporary file ") + m_file->fileName());
        return QByteArray();
    }
    const qint64 size = m_file->size();
    if (size > kMaxInMemoryBytes) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::GetData() data too big for memory ") + QString::number(size));
        return QByteArray();
    }
    QByteArray data;
    try {
        // The last write left the position behind its packet, so reading has to start from 0
        // explicitly.
        if (m_file->seek(0)) data = m_file->readAll();
    } catch (const std::bad_alloc&) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::GetData() data too big for memory ") + QString::number(size));
        return QByteArray();
    }
    return data;
}

QString C_TResourceUnPacketizer::GetFileName() const
{
    return m_file ? m_file->fileName() : QString();
}

bool C_TResourceUnPacketizer::IsValid()
{
    // Tested first, so an incomplete transfer is merely not valid yet and is not marked corrupt by
    // a digest over gaps.
    if (!m_missing.IsEmpty()) return false;
    if (m_verified) return true;
    QCryptographicHash digest(QCryptographicHash::Md5);
    if (m_file) {
        // A failed seek or a read that stops early leaves the digest short, which then ends as a
        // mismatch below.
        if (m_file->seek(0)) {
            QByteArray chunk;
            while (!m_file->atEnd()) {
                chunk = m_file->read(kReceiverDigestChunk);
                if (chunk.isEmpty()) break;
                digest.addData(chunk);
            }
        }
    } else {
        digest.addData(m_buffer);
    }
    if (digest.result() != m_description.m_md5) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer() invalid md5 - data corrupted"));
        m_state = kCorrupt;
        return false;
    }
    m_verified = true;
    return true;
}

void C_TResourceUnPacketizer::Reset()
{
    // The bytes and m_verified stay as they are: IsValid looks at the missing list first, and the
    // next stored packet clears m_verified.
    m_missing = C_TMissingPackets(quint32(m_packetCount));
    m_received = 0;
    // Without a buffer nothing can be stored again: the object stays refused.
    m_state = m_noBuffer ? kCorrupt : kReady;
}

bool C_TResourceUnPacketizer::SaveToFile(const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the path only in commit, so a failure on
    // the way leaves an existing file untouched.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::SaveToFile() Cannot write ") + path);
        return false;
    }
    bool ok = true;
    if (m_file) {
        ok = m_file->seek(0);
        qint64 copied = 0;
        while (ok && !m_file->atEnd()) {
            const QByteArray chunk = m_file->read(kReceiverCopyChunk);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) ok = false;
            copied += chunk.size();
        }
        // What was copied must be the whole data.
        if (ok && copied != m_file->size()) ok = false;
    } else {
        ok = out.write(m_buffer) == m_buffer.size();
    }
    if (!ok) {
        out.cancelWriting();
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::SaveToFile() Cannot write ") + path);
        return false;
    }
    // Write errors that surface late are reported here, so the save counts as done only after this
    // succeeds.
    if (!out.commit()) {
        TLOG_ERROR(QStringLiteral("C_TResourceUnPacketizer::SaveToFile() Cannot write ") + path);
        return false;
    }
    return true;
}
