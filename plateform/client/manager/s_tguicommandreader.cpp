/*
 * Walks through a command's bytes with one position that moves forward only when a field was read
 * whole. Scalars go through Take, texts and byte fields through LengthFieldFits. Failures are kept
 * in two flags that are never cleared, so a caller can read all fields first and ask Complete once
 * at the end.
 */
#include "s_tguicommandreader.h"

#include "tlog.h"
#include "tprotocolfields.h"

#include <QtEndian>

S_TGUICommandReader::S_TGUICommandReader(const QByteArray& command) : m_bytes(command)
{
    // Without a code m_code stays 0; the position still starts at 2, so every later read finds too
    // few bytes.
    if (HasCode()) m_code = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(command.constData()));
}

quint8 S_TGUICommandReader::Byte()
{
    const uchar* p = Take(1);
    return p ? *p : 0;
}

quint16 S_TGUICommandReader::U16()
{
    const uchar* p = Take(2);
    return p ? qFromLittleEndian<quint16>(p) : 0;
}

quint64 S_TGUICommandReader::U64()
{
    const uchar* p = Take(8);
    return p ? qFromLittleEndian<quint64>(p) : 0;
}

QString S_TGUICommandReader::Text()
{
    QString text;
    if (LengthFieldFits()) m_position = StringFromByte(m_bytes, m_position, text);
    return text;
}

QByteArray S_TGUICommandReader::Bytes()
{
    QByteArray data;
    if (LengthFieldFits()) m_position = BufferFromByte(m_bytes, m_position, data);
    return data;
}

bool S_TGUICommandReader::Complete() const
{
    if (!m_short) return true;
    TLOG_WARNING(QStringLiteral("C_TMain::ManageGUICommands() > GUI command %1 too short (%2 bytes), dropped")
                     .arg(m_code)
                     .arg(m_bytes.size()));
    return false;
}

bool S_TGUICommandReader::LengthFieldFits()
{
    if (m_cut) return false;
    const int left = m_bytes.size() - m_position;
    // The u16 length itself takes 2 bytes: with 5 left, a length of 3 fits and 4 is cut.
    if (left < 2
        || qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(m_bytes.constData()) + m_position) > left - 2) {
        m_cut = true;
        return false;
    }
    return true;
}

const uchar* S_TGUICommandReader::Take(int count)
{
    if (m_cut || m_bytes.size() - m_position < count) {
        m_short = true;
        return nullptr;
    }
    const uchar* p = reinterpret_cast<const uchar*>(m_bytes.constData()) + m_position;
    m_position += count;
    return p;
}
