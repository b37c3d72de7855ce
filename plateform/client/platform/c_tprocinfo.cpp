#include "c_tprocinfo.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace {
// Used from the GUI thread only, like the readers themselves.
QString g_root = QStringLiteral("/proc");

// /proc files report a size of 0, so they are read to the end rather than by size.
bool ReadProcFile(const QString& name, QByteArray& content)
{
    QFile file(g_root + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return false;
    content = file.readAll();
    return true;
}

// "Key:   value kB" lines of /proc/meminfo, "key : value" lines of /proc/cpuinfo.
bool FindField(const QByteArray& text, const QByteArray& key, QByteArray& value)
{
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(':');
        if (colon < 0) continue;
        if (line.left(colon).trimmed() != key) continue;
        value = line.mid(colon + 1).trimmed();
        return true;
    }
    return false;
}

bool ParseKiB(const QByteArray& value, quint64& bytes)
{
    QByteArray number = value;
    if (number.endsWith(" kB")) number.chop(3);
    bool ok = false;
    const quint64 kib = number.trimmed().toULongLong(&ok);
    if (!ok) return false;
    bytes = kib * 1024;
    return true;
}
}

bool C_TProcInfo::ParseCPUName(const QByteArray& cpuinfo, QString& name)
{
    QByteArray value;
    if (!FindField(cpuinfo, QByteArrayLiteral("model name"), value) || value.isEmpty()) return false;
    name = QString::fromUtf8(value);
    return true;
}

bool C_TProcInfo::ParseCPUTimes(const QByteArray& stat, quint64& idle, quint64& total)
{
    // First line: "cpu  user nice system idle iowait irq softirq steal guest guest_nice".
    // Guest time is already part of user time, so only the first eight fields are summed.
    const int end = stat.indexOf('\n');
    const QByteArray line = stat.left(end < 0 ? stat.size() : end).simplified();
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 5 || fields.at(0) != "cpu") return false;
    quint64 values[8] = {};
    const int count = qMin(8, int(fields.size()) - 1);
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        values[i] = fields.at(i + 1).toULongLong(&ok);
        if (!ok) return false;
    }
    idle = values[3] + values[4];
    total = 0;
    for (quint64 v : values) total += v;
    return true;
}

bool C_TProcInfo::ParseMemory(const QByteArray& meminfo, quint64& totalBytes, quint64& availableBytes)
{
    QByteArray total;
    QByteArray available;
    if (!FindField(meminfo, QByteArrayLiteral("MemTotal"), total)) return false;
    if (!FindField(meminfo, QByteArrayLiteral("MemAvailable"), available)) return false;
    return ParseKiB(total, totalBytes) && ParseKiB(available, availableBytes);
}

bool C_TProcInfo::ReadCPUName(QString& name)
{
    QByteArray content;
    return ReadProcFile(QStringLiteral("cpuinfo"), content) && ParseCPUName(content, name);
}

bool C_TProcInfo::ReadCPUTimes(quint64& idle, quint64& total)
{
    QByteArray content;
    return ReadProcFile(QStringLiteral("stat"), content) && ParseCPUTimes(content, idle, total);
}

bool C_TProcInfo::ReadMemory(quint64& totalBytes, quint64& availableBytes)
{
    QByteArray content;
    return ReadProcFile(QStringLiteral("meminfo"), content) && ParseMemory(content, totalBytes, availableBytes);
}

void C_TProcInfo::SetRoot(const QString& root)
{
    g_root = root.isEmpty() ? QStringLiteral("/proc") : root;
}

QString C_TProcInfo::GetRoot()
{
    return g_root;
}
