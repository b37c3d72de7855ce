/*
 * Base code for messages carrying a byte array: the constructor fixes the width of the length, and
 * BuffText lets derived classes log the size without the content.
 */
#include "s_tbuffmessage.h"

S_TBuffMessage::S_TBuffMessage(quint16 type, bool longForm) : S_TFieldMessage(type), m_longForm(longForm) {}

QString S_TBuffMessage::BuffText() const
{
    return QStringLiteral(" m_buff(size=") + QString::number(m_buff.size()) + QStringLiteral(") ");
}

QString S_TBuffMessage::ToString() const
{
    return QStringLiteral("BUFF_MESSAGE") + BuffText();
}
