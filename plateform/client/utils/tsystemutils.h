#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QIODevice;
class QPixmap;

// Helper library (see C_THelperLibrary): scale in percent, 100 without the library.
int GetWindowDPIScale(quintptr nativeWindow);
int GetPointerInfos(void* nativeMessage, quint32* messageCode, quint32* pointerType, quint32* penFlags,
                    qint32* x, qint32* y);
void FreeHelperLibrary();

// Machine information for the start-up log, the log upload and the User-Agent.
QString GetCPUName();
// Busy processor time in percent since the previous call (the first since system start);
// 100 when no time passed, -1 when the processor times cannot be read.
int GetCPUUsage();
QString GetMemoryInfo();
QString GetOSName();

// RunProcess results that no exit code can take.
constexpr int kRunProcessFailedToStart = -1;  // missing program, not executable, output file unwritable
constexpr int kRunProcessTimedOut = -2;       // did not start or finish in time; it was killed
constexpr int kRunProcessCrashed = -3;        // ended by a signal
constexpr int kRunProcessStopped = -4;        // killed because the caller asked it to stop
constexpr int kRunProcessStartTimeoutMs = 30000;
constexpr int kRunProcessFinishTimeoutMs = 30000;

// Runs the program with the arguments as given (no shell, nothing rewritten) and returns
// its exit code or one of the constants above. Standard output goes to outputFile,
// truncated first, unless outputFile is empty.
int RunProcess(const QString& program, const QStringList& arguments, const QString& outputFile,
               int startTimeoutMs = kRunProcessStartTimeoutMs, int finishTimeoutMs = kRunProcessFinishTimeoutMs);
// The same, asking stopRequested every kRunProcessSliceMs while the program runs: it is killed
// (kRunProcessStopped) as soon as the answer is true. For a caller that is cancelled from
// another thread while a long run is under way.
constexpr int kRunProcessSliceMs = 50;
int RunProcess(const QString& program, const QStringList& arguments, const QString& outputFile,
               const std::function<bool()>& stopRequested, int startTimeoutMs = kRunProcessStartTimeoutMs,
               int finishTimeoutMs = kRunProcessFinishTimeoutMs);
// The program's plug-in folders, resolved against its own folder rather than the current
// directory, in the order the program adds them.
QStringList GetProgramLibraryPaths(const QString& programFolder);
bool StartDetached(const QString& program, const QStringList& arguments);
bool StartDetached(const QString& program, const QString& argument);
// False for an empty URL, else the answer of the system's handler.
bool OpenUrl(const QString& url);

// Opens the new-event page of the calendar service "google", "outlook" or "yahoo" (any
// case); false, and nothing opened, for another service.
bool CreateAgenda(const QString& service, const QString& title, const QString& location,
                  const QString& description, const QDateTime& start, const QDateTime& end);
// The web address a calendar service's page paths are appended to (no trailing "/").
QString GetAgendaServiceAddress(const QString& service);
// Replaces a service's address; an empty address restores the built-in one.
void SetAgendaServiceAddress(const QString& service, const QString& address);
// The page CreateAgenda opens; empty for an unknown service.
QString MakeAgendaUrl(const QString& service, const QString& title, const QString& location,
                      const QString& description, const QDateTime& start, const QDateTime& end);

void SetClipboardText(const QString& text);
void SetClipboardPixmap(const QPixmap& pixmap);

QString Base64Encode(const QByteArray& bytes);
// major.minor.build; all 0 with fewer than two parts, a part that is no number reads 0.
void ParseVersion(const QString& text, quint32& major, quint32& minor, quint32& build);
// Short text with a unit prefix ("1.5 K", "999 K", "1 M", "500 "); bytes count as 8 bits.
QString FormatUnits(float value, bool bits);
// Dotted text of an address in host order, most significant byte first.
QString IPv4ToString(quint32 address);
// A dotted address of four integer parts is taken as it stands; anything else is looked up
// (blocking) and gives its first address, or, when the lookup finds none, the text itself.
QHostAddress ResolveHostAddress(const QString& host);
// 32 lower-case hexadecimal digits.
QString CreateUUID();
// Seeds qsrand() and std::srand() from MakeRandomSeed(C_TClock::WallMs()).
void SeedRandom();
quint32 MakeRandomSeed(qint64 wallMs);
qint64 GetClockMs();
void WriteLineEnd(QIODevice* device);
void ZeroBuffer(void* buffer, int length);

// Resource bundles, registered under "/" + their base name; a bundle is registered at most
// once. Unregistering one that is not registered succeeds at once.
bool RegisterResourceFile(const QString& path);
bool UnregisterResourceFile(const QString& path);
// Whether RegisterResourceFile registered the file and it has not been released since.
bool IsResourceFileRegistered(const QString& path);
// Registers the bundle when it is not yet, then reads the version resource's raw bytes,
// trimmed, into version; false (version unchanged) when nothing could be read.
bool ReadResourceVersion(const QString& bundleFile, const QString& versionResource, QString& version);
