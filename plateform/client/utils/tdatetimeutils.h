#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// "yyyy.MM.dd hh:mm:ss.zzz" with milliseconds, "yyyy.MM.dd hh:mm:ss" without; local time.
QString DateTimeToLogString(const QDateTime& dateTime, bool withMilliseconds);
// The same for milliseconds since the epoch.
QString DateTimeToLogString(qint64 msSinceEpoch, bool withMilliseconds);
// Local date-time read from "yyyy.MM.dd hh:mm:ss", the form the log and the settings write;
// invalid when the text does not have exactly that form.
QDateTime ParseDateTimeText(const QString& text);
