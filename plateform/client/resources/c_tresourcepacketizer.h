#pragma once
#include "i_tpacketizer.h"
#include "s_tresourcepacket.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

// The sending end of a transfer: cuts a file, bytes in memory or a list of prepared packets
// into packets. Exactly one source is used: the file when there is one, else the bytes when
// they are not empty, else the prepared packets. GUI thread, under its provider's lock.
class C_TResourcePacketizer : public I_TPacketizer
{
public:
    // From a file: size and MD5 read at once (in chunks); state 2 when it cannot be read.
    C_TResourcePacketizer(quint32 resID, quint32 type, const QString& path);
    // From bytes held in memory: type 0.
    C_TResourcePacketizer(quint32 resID, const QByteArray& bytes);
    // From prepared packets: size 0, no MD5.
    C_TResourcePacketizer(quint32 resID, quint32 type, const QList<s_TResourcePacket>& packets);
    // From a description and its file: nothing is read here; state 2 when it cannot be opened.
    C_TResourcePacketizer(const s_TPacketDescription& description, const QString& path);
    ~C_TResourcePacketizer() override;

    // The packet at the current index, which then advances; false when every packet has been
    // handed out or the source file changed (state 3).
    bool GetNextPacket(s_TResourcePacket& packet);
    // Packets first .. first + count - 1, to send a receiver's missing range again; null when
    // this one holds no data, the range passes the end or the file changed. The range reads
    // each packet from the same source as it is handed out (a file through its own handle),
    // so a range of a whole large file costs no memory.
    std::unique_ptr<C_TResourcePacketizer> CreatePacketsFor(quint32 first, quint32 count);

    int GetKind() const override { return kPacketizer; }
    s_TPacketDescription GetDescription() const override;
    int GetPacketCount() const override { return m_packetCount; }
    qint64 GetProgressBytes() const override;
    bool IsInMemory() const override { return !m_file; }
    QByteArray GetData() override;
    QString GetFileName() const override;
    bool IsValid() override;
    void Reset() override;
    int GetState() const override { return m_state; }

protected:
    // The source file's present size: the check of a changed source and the size read when
    // the file is (re)opened.
    virtual qint64 SourceSize() const;

private:
    void OpenFile(const QString& path);
    // Opens the path read-only; false (with the error line and state 2) when it cannot.
    bool OpenForReading(const QString& path);
    // The file's present size differs from the one described.
    bool SourceChanged() const;

    std::unique_ptr<QFile> m_file;  // owned, read-only; null without a file source
    QString m_path;
    QByteArray m_bytes;
    QList<s_TResourcePacket> m_packets;
    int m_packetCount = 0;
    int m_current = 0;  // the next packet to hand out
    // A range made by CreatePacketsFor: packet i of it is packet m_first + i of the data.
    bool m_isRange = false;
    quint32 m_first = 0;
    QByteArray m_md5;
    quint32 m_dataSize = 0;
    quint32 m_resID = 0;
    quint32 m_type = 0;
    int m_state = kReady;
};
