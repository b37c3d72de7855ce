#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The one builder of the window's GUI commands: a 16-bit little-endian code, then the fields.
// A text field is a 16-bit little-endian byte count and that many UTF-8 bytes; a text whose
// UTF-8 form is longer than 65535 bytes is cut at the last whole character that fits, so the
// count never wraps and the rest of the text never reads as the following fields.
class TGuiCommandBuilder
{
public:
    explicit TGuiCommandBuilder(quint16 code);

    TGuiCommandBuilder& Text(const QString& text);
    TGuiCommandBuilder& Flag(bool on);
    // Eight bytes, little-endian.
    TGuiCommandBuilder& U64(quint64 value);
    QByteArray Bytes() const { return m_bytes; }

    // The UTF-8 bytes of text, cut at a character boundary to at most maxBytes.
    static QByteArray Utf8Within(const QString& text, int maxBytes);

private:
    void U16(quint16 value);

    QByteArray m_bytes;
};
