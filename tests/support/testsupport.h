#pragma once
#include "c_tlogfile.h"

#include <QString>
#include <QStringList>

namespace TestSupport {
// The test program's temporary HOME.
QString HomeDir();
// The machine-wide application-data folder the program is pointed at.
QString CommonAppDataDir();
// The deployment settings every test starts with: the built-in ones with the back end on a
// loopback port where nothing listens (127.0.0.N:1), so that a request no test asked for fails at once
// instead of waiting on name lookups, which can hold a test program at its exit.
QString LoopbackDeploymentFile();
// Lines logged since the last call (the log's pending lines).
QStringList TakeLogLines();
bool AnyLineContains(const QStringList& lines, const QString& text);
}
