#pragma once
// The world the resource manager lives in for a test: the controller made by Init (which
// makes the manager), optionally the local user (C_TLocalIdentity) with channels 0 and 4
// recorded by fake connections under real channel clients, channel 0's status as the test
// sets it, and the GUI messages recorded. Files the tests write go in a temporary folder.
#include "../items/c_tlocalidentity.h"
#include "../synch/c_tfakechannelslot.h"
#include "c_tbitmask.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_trecordingadmingui.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tsynchresource.h"
#include "c_ttexture.h"
#include "s_taskadditem.h"
#include "s_taskremoveitem.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tguimessagecodes.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

// Texts print as text in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Pictures and media files the manager's tests write for themselves.
namespace ResourceManagerFiles {
// One colour (ARGB32, so the alpha stays as given).
inline QImage Filled(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}
// Every pixel differs from its neighbours, so a wrong rectangle shows.
inline QImage Noise(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    quint32 x = 2463534242u;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image.setPixel(col, row, 0xFF000000u | (x & 0xFFFFFFu));
        }
    return image;
}
inline bool Save(const QImage& image, const QString& path, const char* format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, format);
}
inline QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
// 0.05 s of 8 kHz mono 16-bit PCM in a RIFF WAVE file.
inline QByteArray Wav()
{
    const quint32 samples = 400;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i) out << qint16(i % 20 < 10 ? 6000 : -6000);
    return data;
}
// One 8 x 8 frame of a 4:2:0 YUV4MPEG2 video.
inline QByteArray Y4m()
{
    return QByteArray("YUV4MPEG2 W8 H8 F30:1 Ip A1:1 C420jpeg\nFRAME\n") + QByteArray(64, char(80)) + QByteArray(32, char(128));
}
// A PNG whose header claims width x height (8-bit RGBA) over a few bytes of pixels: only a
// reader that trusts the header would allocate that size.
inline QByteArray CraftedPngHeader(quint32 width, quint32 height)
{
    auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
        return b;
    };
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type, 4) + data;
        return be32(quint32(data.size())) + typed + be32(crc32(typed));
    };
    const QByteArray header = be32(width) + be32(height) + QByteArray::fromHex("0806000000");
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header)
           + chunk("IDAT", QByteArray::fromHex("789c636000000000010001")) + chunk("IEND", QByteArray());
}
}  // namespace ResourceManagerFiles

// Aborts the test process when the scope has not ended within the limit: a lock taken twice
// fails the case instead of stalling the run.
class TResourceWatchdog
{
public:
    TResourceWatchdog(std::chrono::seconds limit, std::string what) : m_what(std::move(what))
    {
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_over; })) {
                std::fprintf(stderr, "watchdog: %s did not end in time\n", m_what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~TResourceWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    TResourceWatchdog(const TResourceWatchdog&) = delete;
    TResourceWatchdog& operator=(const TResourceWatchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;  // guarded by m_mutex
    std::thread m_thread;
};

class C_TResourceManagerWorld : public ::testing::Test
{
protected:
    static constexpr quint32 kLocal = 406008603;  // named local ids: kLocal + CRC-24
    static constexpr quint32 kShared = 3355443;   // the first shared id of slot 0

    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_resources = dynamic_cast<C_TResourceManager*>(m_main->GetResourceManager());
        ASSERT_NE(m_resources, nullptr);
        ASSERT_TRUE(m_files.isValid());
        C_TLogFile::GetInstance()->EnableLog3(true);
        Log();
    }
    void TearDown() override
    {
        m_file.Close();
        m_logical.Close();
    }

    // The local user and the two recorded channels; channel 0 reports the status.
    void Join(quint64 userId, quint8 slot, qint32 status = TConnectionStatus::kInTable)
    {
        if (!m_identity) m_identity = std::make_unique<C_TLocalIdentity>(userId, slot);
        m_logical.Open();
        m_file.Open();
        m_identity->Set(userId, slot);
        m_file.Channel().SetUserID(userId);
        m_file.Channel().SetUserSlot(slot);
        SetStatus(status);
        Log();
    }
    void SetStatus(qint32 status) { m_logical.Channel().SetStatusValue(status); }

    // The messages of a type handed to channel 0 or 4, in order.
    QList<S_TMessage*> Sent(int channel, quint16 type)
    {
        C_TFakeChannel& fake = channel == TChannel::kFile ? m_file.Channel() : m_logical.Channel();
        QList<S_TMessage*> out;
        for (S_TMessage* m : fake.m_sent)
            if (m->GetType() == type) out << m;
        return out;
    }
    void ClearSent()
    {
        m_logical.Channel().ClearSent();
        m_file.Channel().ClearSent();
    }

    QString File(const QString& name) const { return m_files.filePath(name); }
    // A PNG of one colour in the test's folder; its full path.
    QString Png(const QString& name, int width, int height, const QColor& colour = Qt::white)
    {
        const QString path = File(name);
        EXPECT_TRUE(ResourceManagerFiles::Save(ResourceManagerFiles::Filled(width, height, colour), path, "PNG"));
        return path;
    }

    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }
    static int Created(const char* name) { return GetInstanceCreatedCount(QString::fromLatin1(name)); }
    static int Deleted(const char* name) { return GetInstanceDeletedCount(QString::fromLatin1(name)); }
    static int Alive(const char* name) { return Created(name) - Deleted(name); }

    C_TResourceImageProvider* Images() const { return m_resources->GetImageProvider(); }
    C_TResourceImage* Image(quint32 id) const
    {
        return dynamic_cast<C_TResourceImage*>(C_TResourceManagerProbe::Stored(*m_resources, id));
    }

    C_TMain* m_main = nullptr;
    C_TResourceManager* m_resources = nullptr;
    QTemporaryDir m_files;
    // The identity goes after the channels (it owns the room-server manager they sit in).
    std::unique_ptr<C_TLocalIdentity> m_identity;
    C_TFakeChannelSlot m_logical{TChannel::kLogical};
    C_TFakeChannelSlot m_file{TChannel::kFile};
};
