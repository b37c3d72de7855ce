#pragma once
#include "s_tmessage.h"

#include <QByteArray>
#include <QVector>

// The changed tiles of an image-stream picture (type 157). The picture is cut into square
// tiles of m_splitSize pixels, numbered column by column (index = column × rows + row).
// Hand-written body: a counted list of parts of three fields each, kept part by part.
class S_TSplittedTextureBuffer : public S_TMessage
{
public:
    static constexpr quint16 kType = 157;

    // One tile: u8 format, u16 index, then its image file bytes as a long array.
    struct S_TPart
    {
        quint8 m_format = 0;  // 1 JPG, 2 PNG
        quint16 m_index = 0;  // tile index
        QByteArray m_data;    // the tile's image file bytes
    };

    S_TSplittedTextureBuffer();

    quint32 GetSize() const override;
    QString ToString() const override;
    // A part whose image bytes run past the end keeps an empty array; a part whose format
    // or index would pass the end fails the read.
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    quint32 m_resID = 0;      // resource id of the image stream
    quint16 m_width = 0;      // picture width in pixels
    quint16 m_height = 0;     // picture height in pixels
    quint16 m_splitSize = 0;  // tile edge in pixels
    QVector<S_TPart> m_parts;
};
