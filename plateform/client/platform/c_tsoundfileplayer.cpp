/*
 * Plays a WAV file through PulseAudio's blocking simple interface, unless another player is
 * installed. Play hands the path to the installed player or, without one, to PlayWithServer. That
 * opens the file, lets ReadWav find the sample format and the place of the data, then copies the
 * samples to the stream in blocks. Failures before playback are logged and end the call, with
 * nothing reported to the caller.
 */
#include "c_tsoundfileplayer.h"

#include "tlog.h"
#include "tprocessmaker.h"

#include <QFile>
#include <QtEndian>

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {
TProcessMaker<C_TSoundFilePlayer::Player>& InstalledPlayer()
{
    static TProcessMaker<C_TSoundFilePlayer::Player> player;
    return player;
}

struct S_TWavFormat
{
    // Complete only when ReadWav returned an empty text; the offset counts from the start of the
    // file and the size is in bytes.
    pa_sample_spec m_spec{};
    qint64 m_dataOffset = 0;
    qint64 m_dataSize = 0;
};

// The WAV's sample format and data, or an error text.
QString ReadWav(QFile& file, S_TWavFormat& out)
{
    // The RIFF header is "RIFF", a 4-byte size and "WAVE"; the size is not checked, since the
    // chunks are walked to the end of the file.
    const QByteArray header = file.read(12);
    if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE") return QStringLiteral("not a WAV file");
    bool haveFormat = false;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) break;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        if (id == "fmt ") {
            const QByteArray fmt = file.read(qMin<qint64>(size, 64));
            if (fmt.size() < 16) return QStringLiteral("cut format chunk");
            quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            // 0xFFFE marks the extensible format, where the real tag is the first two bytes of the
            // subformat field at offset 24.
            if (tag == 0xFFFE && fmt.size() >= 26) tag = qFromLittleEndian<quint16>(fmt.constData() + 24);
            if (channels < 1 || channels > 8 || rate == 0 || rate > PA_RATE_MAX) return QStringLiteral("unsupported format");
            if (tag == 1 && bits == 8) out.m_spec.format = PA_SAMPLE_U8;
            else if (tag == 1 && bits == 16) out.m_spec.format = PA_SAMPLE_S16LE;
            else if (tag == 1 && bits == 24) out.m_spec.format = PA_SAMPLE_S24LE;
            else if (tag == 1 && bits == 32) out.m_spec.format = PA_SAMPLE_S32LE;
            else if (tag == 3 && bits == 32) out.m_spec.format = PA_SAMPLE_FLOAT32LE;
            else return QStringLiteral("unsupported format");
            out.m_spec.rate = rate;
            out.m_spec.channels = quint8(channels);
            haveFormat = true;
            // At most 64 bytes of the chunk were read, so the rest of a longer one is skipped here
            // to reach the next chunk header.
            if (size > quint32(fmt.size())) file.seek(file.pos() + (size - quint32(fmt.size())));
            if (size % 2) file.seek(file.pos() + 1);
        } else if (id == "data") {
            if (!haveFormat) return QStringLiteral("data before format");
            out.m_dataOffset = file.pos();
            // A file cut inside its data plays what it holds.
            out.m_dataSize = qMin<qint64>(size, file.size() - file.pos());
            return QString();
        } else {
            // RIFF chunks are padded to an even length without counting the pad byte in their
            // size: after a chunk of 7 bytes the next header is 8 bytes on.
            if (!file.seek(file.pos() + size + (size % 2))) break;
        }
    }
    return QStringLiteral("no data chunk");
}
}  // namespace

void C_TSoundFilePlayer::Play(const QString& path)
{
    // The local copy keeps the callable alive while it runs, even if Set replaces the player
    // meanwhile.
    if (const Player player = InstalledPlayer().Get()) {
        player(path);
        return;
    }
    PlayWithServer(path);
}

void C_TSoundFilePlayer::Set(Player player)
{
    InstalledPlayer().Set(std::move(player));
}

void C_TSoundFilePlayer::PlayWithServer(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_WARNING(QStringLiteral("C_TSoundFilePlayer > cannot open ") + path);
        return;
    }
    S_TWavFormat format;
    const QString error = ReadWav(file, format);
    if (!error.isEmpty()) {
        TLOG_WARNING(QStringLiteral("C_TSoundFilePlayer > ") + error + QStringLiteral(": ") + path);
        return;
    }
    int code = 0;
    // The null server and device select the defaults; the last two nulls before the error code
    // leave the channel map and buffering to PulseAudio.
    pa_simple* stream = pa_simple_new(nullptr, "Qellan", PA_STREAM_PLAYBACK, nullptr, "notification", &format.m_spec,
                                      nullptr, nullptr, &code);
    if (!stream) {
        TLOG_WARNING(QStringLiteral("C_TSoundFilePlayer > no sound server: ") + QString::fromUtf8(pa_strerror(code)));
        return;
    }
    file.seek(format.m_dataOffset);
    const size_t frame = pa_frame_size(&format.m_spec);
    // An incomplete frame at the end is left out: with 4-byte frames (16-bit stereo), 1001 data
    // bytes give 1000.
    qint64 left = format.m_dataSize - format.m_dataSize % qint64(frame);
    while (left > 0) {
        const QByteArray block = file.read(qMin<qint64>(left, 65536));
        if (block.isEmpty()) break;
        if (pa_simple_write(stream, block.constData(), size_t(block.size()), &code) < 0) break;
        left -= block.size();
    }
    // Waits until the queued samples have been heard; freeing the stream without it would cut off
    // the end of the sound.
    pa_simple_drain(stream, &code);
    pa_simple_free(stream);
}
