#pragma once
#include "c_tmissingpackets.h"
#include "i_tunpacketizer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// The receiving end of a transfer: packets, in any order, written at their offsets into a
// temporary file (in QDir::tempPath(), removed with the object) or into a buffer in memory,
// the missing ones listed, and the whole checked against the described MD5. The size comes
// from a peer: memory is asked only for what a QByteArray holds, and refused without a crash.
// GUI thread, under its provider's lock.
class C_TResourceUnPacketizer : public I_TUnPacketizer
{
public:
    C_TResourceUnPacketizer(const s_TPacketDescription& description, bool inMemory);
    ~C_TResourceUnPacketizer() override;

    bool AddPacket(const S_TResourceData* packet) override;
    bool HasData() const override { return m_hasData; }
    bool GetMissing(quint32& first, quint32& count) override;

    int GetKind() const override { return kUnPacketizer; }
    s_TPacketDescription GetDescription() const override { return m_description; }
    int GetPacketCount() const override { return m_packetCount; }
    qint64 GetProgressBytes() const override { return m_received; }
    bool IsInMemory() const override { return !m_file; }
    // Empty, with an ERROR line, for data beyond what memory can hold in one array.
    QByteArray GetData() override;
    QString GetFileName() const override;
    bool IsValid() override;
    void Reset() override;
    int GetState() const override { return m_state; }

    // Writes the data held (memory or temporary file) through a file renamed over the path;
    // false when any step fails, and then the path is left as it was.
    bool SaveToFile(const QString& path);

protected:
    const C_TMissingPackets& Missing() const { return m_missing; }
    const QByteArray& Buffer() const { return m_buffer; }

private:
    // Sizes the in-memory buffer; false (state 3, the ERROR line, no buffer) when it cannot.
    bool ReserveMemory();
    // Stores the payload at the packet's offset; false when the file refuses the write.
    bool Store(quint32 index, const QByteArray& payload);

    s_TPacketDescription m_description;
    int m_packetCount = 0;
    std::unique_ptr<QTemporaryFile> m_file;  // owned; null when the bytes are in memory
    QByteArray m_buffer;
    bool m_noBuffer = false;  // memory could not be had: every packet is refused
    int m_state = kReady;
    bool m_hasData = false;
    bool m_verified = false;  // the MD5 matched the bytes as they are
    qint64 m_received = 0;    // each packet counted once
    C_TMissingPackets m_missing;
};
