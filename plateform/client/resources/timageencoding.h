#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QImage>

// A picture's bytes in the given format ("PNG", "JPG") and quality (-1: the format's
// default); empty when it cannot be encoded.
inline QByteArray EncodePicture(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format, quality)) return QByteArray();
    return bytes;
}
