#pragma once
#include "c_tlogfile.h"

#include <QString>
#include <QStringList>

namespace TestSupport {
// The test program's temporary HOME.
QString HomeDir();
// The machine-wide application-data folder the program is pointed at.
QString CommonAppDataDir();
// Lines logged since the last call (the log's pending lines).
QStringList TakeLogLines();
bool AnyLineContains(const QStringList& lines, const QString& text);
}
