#pragma once
// Files the resource tests make for themselves: pictures written and read through Qt, a PNG
// header that claims any size, a RIFF PCM sound and a Y4M video.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace ResourceTestFiles {

// A picture of one colour (ARGB32, so the alpha stays as given).
inline QImage Filled(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A picture whose every pixel differs from its neighbours: the pixels of a decode can be
// told apart.
inline QImage Noise(int width, int height, quint32 seed = 1)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 x = seed * 2654435761u + 1;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image.setPixel(col, row, 0xFF000000u | (x & 0xFFFFFFu));
        }
    return image;
}

inline bool Save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, format, quality);
}

inline QByteArray Encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray typed = QByteArray(type, 4) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(Crc32(typed), crc.data());
    return out + crc;
}

// A PNG whose header announces width × height (8-bit RGBA) followed by a few bytes of image
// data that decode to nothing: only a reader that trusts the header allocates that size.
inline QByteArray CraftedPngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 6;   // RGBA
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filters
    ihdr[12] = 0;  // not interlaced
    // A deflate stream of a few zero bytes: one filter byte and a handful of pixels.
    const QByteArray idat = QByteArray::fromHex("789c636000000000010001");
    return QByteArray::fromHex("89504e470d0a1a0a") + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat)
           + PngChunk("IEND", QByteArray());
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

// 0.1 s of 8 kHz mono 16-bit PCM in a RIFF WAVE file.
inline QByteArray Wav()
{
    const quint32 samples = 800;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i) out << qint16((i % 40) < 20 ? 8000 : -8000);
    return data;
}

// Two 8 × 8 frames of a 4:2:0 YUV4MPEG2 video.
inline QByteArray Y4m()
{
    QByteArray data("YUV4MPEG2 W8 H8 F30:1 Ip A1:1 C420jpeg\n");
    for (int frame = 0; frame < 2; ++frame) {
        data += "FRAME\n";
        data += QByteArray(64, char(16 + frame * 100));
        data += QByteArray(32, char(128));
    }
    return data;
}

}  // namespace ResourceTestFiles
