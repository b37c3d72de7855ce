/*
 * Builds the pieces of the log texts. The typed MessageField overloads turn their value into text
 * and end in the QString one, which alone sets the label and bracket form.
 */
#include "tmessagetext.h"

#include <QVector>

QString MessageField(const char* label, const QString& value)
{
    return QLatin1String(label) + QLatin1Char('(') + value + QStringLiteral(") ");
}

QString MessageField(const char* label, qint64 value)
{
    return MessageField(label, QString::number(value));
}

QString MessageField(const char* label, quint64 value)
{
    return MessageField(label, QString::number(value));
}

QString MessageField(const char* label, int value)
{
    return MessageField(label, QString::number(value));
}

QString MessageField(const char* label, uint value)
{
    return MessageField(label, QString::number(value));
}

QString MessageField(const char* label, bool value)
{
    // Without this overload a bool would be promoted to int and print as 1 or 0.
    return MessageField(label, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString MessageHexId(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

QString MessageIdList(const QVector<quint64>& ids)
{
    constexpr int kShownIds = 10;
    QString text;
    // Each id brings its own comma, so the list ends with one; an empty list gives an empty text.
    for (int i = 0; i < ids.size() && i < kShownIds; ++i)
        text += QLatin1Char(' ') + MessageHexId(ids[i]) + QLatin1Char(',');
    return text;
}

QString MaskToken(const QString& token)
{
    // Counted in code points so that a character outside the BMP is never cut in half.
    const QVector<uint> points = token.toUcs4();
    // Three characters from each end would reveal all of a token this short; a longer one such as
    // abcdefgh becomes abc..fgh.
    if (points.size() <= 6) return QStringLiteral("..");
    return QString::fromUcs4(points.constData(), 3) + QStringLiteral("..")
           + QString::fromUcs4(points.constData() + points.size() - 3, 3);
}

QString MaskPassword(const QByteArray& password)
{
    return QString::number(password.size());
}
