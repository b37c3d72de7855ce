#pragma once
#include <QByteArray>
#include <QVector>

// A QR code symbol: the modules of one code, encoded once at construction (libqrencode does
// the encoding). A symbol that could not be made is null and has width 0.
class QtQrCode
{
public:
    // Error-correction levels, lowest first; the numbers are what callers pass.
    enum ErrorCorrectionLevel
    {
        ErrorCorrectionLevelL = 0, // about 7 % of the symbol may be lost
        ErrorCorrectionLevelM = 1,
        ErrorCorrectionLevelQ = 2,
        ErrorCorrectionLevelH = 3, // about 30 %
    };
    // How the data is cut into segments.
    enum EncodeMode
    {
        // Digits and upper-case runs get their denser segments; the rest is 8-bit. Without
        // case sensitivity, lower-case letters are folded into the upper-case segments.
        EncodeModeMixed = 0,
        // Every byte as it is, in one 8-bit segment (texts are UTF-8; case always kept).
        EncodeMode8Bit = 1,
    };

    // `version` 0 picks the smallest symbol that holds the data, 1 to 40 the smallest from that
    // version up. `proportion` has no effect: the version alone sets the symbol's size. A symbol
    // is null when the data is empty or too long for version 40 at that level, or when a
    // setting is out of range.
    QtQrCode(const QByteArray& data, int version, EncodeMode mode, int proportion, bool caseSensitive,
             ErrorCorrectionLevel level);

    bool IsNull() const { return m_width == 0; }
    // Modules per side (21 for version 1, 4 more per version); 0 when null.
    int GetWidth() const { return m_width; }
    // The version the encoder chose; 0 when null.
    int GetVersion() const { return m_version; }
    // Whether the module at column x, row y is dark; false outside the symbol.
    bool IsDark(int x, int y) const;

private:
    int m_width = 0;
    int m_version = 0;
    QVector<bool> m_dark; // row by row, m_width × m_width
};
