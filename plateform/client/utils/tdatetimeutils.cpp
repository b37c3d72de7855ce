/*
 * Converts between date-times and the log's text form. The epoch overload goes through a local
 * QDateTime, and parsing expects the form without milliseconds, so "2024.01.02 03:04:05.678" gives
 * an invalid result.
 */
#include "tdatetimeutils.h"

QString DateTimeToLogString(const QDateTime& dateTime, bool withMilliseconds)
{
    return dateTime.toString(withMilliseconds ? QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")
                                              : QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}

QString DateTimeToLogString(qint64 msSinceEpoch, bool withMilliseconds)
{
    return DateTimeToLogString(QDateTime::fromMSecsSinceEpoch(msSinceEpoch), withMilliseconds);
}

QDateTime ParseDateTimeText(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy.MM.dd hh:mm:ss"));
}
