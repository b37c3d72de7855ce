#pragma once
#include <QString>

// Readable names of result codes for log lines.

// The QNetworkReply::NetworkError enumerator of the code, as Qt names it;
// "Unknown Qt error code : " + code for a value Qt does not name.
QString NetworkErrorToString(int code);
// A back-end result code: its name + " code(" + code + ")"; " code(" + code + ")" alone
// for a code without a name.
QString HttpResultToString(int code);
// A room server's info or end code, in the same form.
QString ProtocolInfoToString(int code);
