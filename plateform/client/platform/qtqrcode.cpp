#include "qtqrcode.h"

#include <qrencode.h>

#include <memory>

namespace {
struct S_TCodeFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};
} // namespace

QtQrCode::QtQrCode(const QByteArray& data, int version, EncodeMode mode, int proportion, bool caseSensitive,
                   ErrorCorrectionLevel level)
{
    Q_UNUSED(proportion);
    if (data.isEmpty() || version < 0 || version > 40 || level < ErrorCorrectionLevelL || level > ErrorCorrectionLevelH)
        return;
    const QRecLevel recLevel = static_cast<QRecLevel>(QR_ECLEVEL_L + (level - ErrorCorrectionLevelL));
    std::unique_ptr<QRcode, S_TCodeFree> code;
    switch (mode)
    {
    case EncodeMode8Bit:
        // Takes the bytes with their length: a NUL inside the data is data.
        code.reset(QRcode_encodeData(data.size(), reinterpret_cast<const unsigned char*>(data.constData()), version,
                                     recLevel));
        break;
    case EncodeModeMixed:
        // The string form stops at the first NUL, which the QByteArray always has at its end.
        code.reset(QRcode_encodeString(data.constData(), version, recLevel, QR_MODE_8, caseSensitive ? 1 : 0));
        break;
    default:
        return;
    }
    if (!code || code->width <= 0) return;
    const int width = code->width;
    m_dark.resize(width * width);
    // Bit 0 of each of the encoder's bytes is the module's colour; the other bits describe
    // what the module is part of.
    for (int i = 0; i < width * width; ++i)
        m_dark[i] = (code->data[i] & 1) != 0;
    m_width = width;
    m_version = code->version;
}

bool QtQrCode::IsDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_width) return false;
    return m_dark[y * m_width + x];
}
