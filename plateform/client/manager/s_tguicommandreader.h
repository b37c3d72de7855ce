#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reads the fields of one GUI command in order: the u16 code at bytes 0-1, then the fields
// from byte 2 on, scalars little-endian, texts and byte fields with the protocol readers.
// A text or byte field cut short reads empty. A cut field also means that the command itself
// was cut, so every field after it is missing: later texts read empty, and a later scalar is
// missing like one past the end. A command that misses a scalar is dropped (Complete).
class S_TGUICommandReader
{
public:
    // The command must outlive the reader.
    explicit S_TGUICommandReader(const QByteArray& command);

    // Fewer than two bytes: no code to read.
    bool HasCode() const { return m_bytes.size() >= 2; }
    quint16 Code() const { return m_code; }

    quint8 Byte();
    // One byte; any non-zero value is true.
    bool Flag() { return Byte() != 0; }
    quint16 U16();
    quint64 U64();
    QString Text();
    QByteArray Bytes();

    // False, with one WARNING line naming the code and the length, when a scalar field was
    // missing: the caller drops the command.
    bool Complete() const;

private:
    // Whether the next text or byte field lies wholly inside the command; marks it cut if not.
    bool LengthFieldFits();
    // The next count bytes, or null (the command is short) when they are not all there.
    const uchar* Take(int count);

    const QByteArray& m_bytes;
    quint16 m_code = 0;
    int m_position = 2;
    bool m_cut = false;    // a text or byte field ran past the end
    bool m_short = false;  // a scalar field was missing
};
