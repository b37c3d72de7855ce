#pragma once
// Building blocks of the messages' log texts: "label(value) " fields, ids in hexadecimal, and the
// masking that keeps tokens and passwords out of the log.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// label + "(" + value + ") ", the form every field of a log text takes.
QString MessageField(const char* label, const QString& value);
QString MessageField(const char* label, qint64 value);
QString MessageField(const char* label, quint64 value);
QString MessageField(const char* label, int value);
QString MessageField(const char* label, uint value);
QString MessageField(const char* label, bool value);
// "0x" + the value in lower-case hexadecimal without leading zeros.
QString MessageHexId(quint64 value);
// " 0x<id>," for each of the first ten ids: a long contact list shows only its start.
QString MessageIdList(const QVector<quint64>& ids);
// A token or authorisation text for a log line: ".." for six characters or fewer,
// otherwise the first three, "..", the last three.
QString MaskToken(const QString& token);
// A password for a log line: its length in bytes, never its content.
QString MaskPassword(const QByteArray& password);
