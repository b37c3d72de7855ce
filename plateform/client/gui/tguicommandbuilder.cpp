/*
 * Assembles a GUI command in one byte array: the constructor writes the code, then each chained
 * call appends its field, so the order of calls is the order of the bytes.
 */
#include "tguicommandbuilder.h"

namespace TguicommandbuilderLocal {
constexpr int kMaxTextBytes = 0xFFFF;
}  // namespace TguicommandbuilderLocal
using namespace TguicommandbuilderLocal;

TGuiCommandBuilder::TGuiCommandBuilder(quint16 code)
{
    U16(code);
}

void TGuiCommandBuilder::U16(quint16 value)
{
    // Low byte first: 0x1234 is appended as 34 12.
    m_bytes.append(char(value & 0xFF));
    m_bytes.append(char((value >> 8) & 0xFF));
}

QByteArray TGuiCommandBuilder::Utf8Within(const QString& text, int maxBytes)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes) return utf8;
    // The byte at end is the first one dropped: cutting 61 C3 A9 to 2 bytes starts on A9, backs
    // off to C3 and keeps 61 alone.
    int end = maxBytes;
    // Back off over continuation bytes (10xxxxxx) to the start of the character cut in two.
    while (end > 0 && (quint8(utf8.at(end)) & 0xC0) == 0x80) --end;
    utf8.truncate(end);
    return utf8;
}

TGuiCommandBuilder& TGuiCommandBuilder::Text(const QString& text)
{
    const QByteArray utf8 = Utf8Within(text, kMaxTextBytes);
    U16(quint16(utf8.size()));
    m_bytes.append(utf8);
    return *this;
}

TGuiCommandBuilder& TGuiCommandBuilder::U64(quint64 value)
{
    for (int shift = 0; shift < 64; shift += 8) m_bytes.append(char((value >> shift) & 0xFF));
    return *this;
}

TGuiCommandBuilder& TGuiCommandBuilder::Flag(bool on)
{
    m_bytes.append(char(on ? 1 : 0));
    return *this;
}
