#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// What the Python test peers have in common as child processes: where the source tree is,
// how they are started and ended, and waiting on them while this thread's events run.
namespace TPeerProcess {
// The source tree: QELLAN_SOURCE_DIR, which the support main sets.
QString SourceDir();
// Starts the peer program `module` of the peers' package (python3 -m peers.<module>) with the
// arguments: the package's parent folder (tests/) on PYTHONPATH, no byte-code files, its
// errors on ours.
// False when it did not start, the process's error text in error.
bool StartPeer(QProcess& process, const QString& module, const QStringList& arguments, int timeoutMs,
               QString& error);
// Waits until the started peer has written its start file (its ports and pid) and reads it.
// False, with the reason in error, when it ends or the time runs out first.
bool ReadStartFile(QProcess& process, const QString& path, int timeoutMs, QJsonObject& values, QString& error);
// Waits for a process already asked to end; kills it if it does not.
void Finish(QProcess& process);
// Processes this thread's events until the condition holds; false on time-out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
// One request to a peer's HTTP control port on 127.0.0.1, the body a JSON object or array (or
// none); the answer's JSON object, or {"ok": false, "error": ...} when none came. Port 0 is a
// peer not started.
QJsonObject Control(quint16 port, const QByteArray& method, const QString& path, const QJsonValue& body,
                    int timeoutMs);
}  // namespace TPeerProcess
