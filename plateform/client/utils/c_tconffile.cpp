#include "c_tconffile.h"

#include <algorithm>

#include "c_tcrypto.h"
#include "tlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr char kFormatVersion = 2;
const QString kKeyValueSeparator = QStringLiteral(":=");

// Opens path for writing, truncated, readable and writable by its owner only. A new
// file is created with that mode, so it is never readable by others, not even before
// its permissions are set.
bool OpenOwnerOnly(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
#endif
    // An existing file keeps its old mode through open(): tighten it too.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        TLOG_WARNING(QStringLiteral("C_TConfFile ") + path + QStringLiteral(" cannot be made owner-only"));
    return true;
}

bool WriteAll(QFile& file, const QByteArray& bytes)
{
    const qint64 written = file.write(bytes);
    const bool flushed = file.flush();
    file.close();
    return written == bytes.size() && flushed && file.error() == QFileDevice::NoError;
}
}  // namespace

bool C_TConfFile::Load()
{
    m_lastLoad = S_TLoadInfo();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" cannot open for reading"));
        return false;
    }
    QByteArray bytes = file.readAll();
    const bool readOk = file.error() == QFileDevice::NoError;
    file.close();
    if (!readOk) {
        TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" cannot open for reading"));
        return false;
    }

    m_lastLoad.read = true;

    const QByteArray stored = bytes;  // shared until Decrypt scrambles `bytes` in place
    QByteArray plain;
    if (!C_TCrypto::Decrypt(bytes.data(), bytes.size(), plain)) {
        if (m_keepDamaged) KeepDamaged(stored);
        return true;
    }
    m_lastLoad.opened = true;
    // The envelope's trailing byte follows the last line; a file cut short has lost it.
    bool torn = !plain.endsWith('\0');
    if (!torn) plain.chop(1);
    m_lastLoad.textBytes = plain.size();
    torn = torn || (!plain.isEmpty() && !plain.endsWith('\n'));

    // Lines end at "\n"; from the first empty line on, the rest counts as one last line.
    // The envelope has no checksum, so a torn file opens into good lines and junk: only
    // well-formed lines are taken, and any other marks the file as torn.
    int start = 0;
    for (;;) {
        const int end = plain.indexOf('\n', start);
        if (end <= start) break;
        if (ParseLine(plain.mid(start, end - start))) ++m_lastLoad.entries;
        else torn = true;
        start = end + 1;
    }
    // What an empty line starts is never a well-formed line: it holds line feeds.
    if (start < plain.size()) torn = true;
    m_lastLoad.torn = torn;
    if (torn && m_lastLoad.entries > 0 && m_keepTorn) KeepTorn(stored);
    return true;
}

bool C_TConfFile::IsUnstorable(QChar c)
{
    return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r');
}

bool C_TConfFile::ParseLine(const QByteArray& bytes)
{
    // A line of another file's junk: not UTF-8, or holding control characters (the zeros
    // of a torn write among them). Saved values never hold any.
    QTextCodec::ConverterState state;
    const QString line = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0) return false;
    for (const QChar c : line)
        if (IsUnstorable(c)) return false;
    const int at = line.indexOf(kKeyValueSeparator);
    if (at <= 0) return false;
    Value(line.left(at)) = line.mid(at + kKeyValueSeparator.size());
    return true;
}

// The good lines are taken, and the next Save writes only them: the whole file is kept
// first, so a setting lost with the junk can still be found.
void C_TConfFile::KeepTorn(const QByteArray& stored)
{
    const QString badPath = m_path + QStringLiteral(".bad");
    if (!KeepCopy(stored, badPath)) {
        TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" torn, cannot keep it as ") + badPath);
        return;
    }
    TLOG_WARNING(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" torn, ") +
                 QString::number(m_lastLoad.entries) + QStringLiteral(" lines kept, the file copied to ") + badPath);
}

// Without this the next Save would write the defaults over the user's settings.
void C_TConfFile::KeepDamaged(const QByteArray& stored)
{
    const QString badPath = m_path + QStringLiteral(".bad");
    if (!KeepCopy(stored, badPath)) {
        TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" unreadable, cannot keep it as ") + badPath);
        return;
    }
    TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" unreadable, kept as ") + badPath);
}

// The copy holds what the file holds, passwords too: owner-only like the file.
bool C_TConfFile::KeepCopy(const QByteArray& stored, const QString& badPath)
{
    QFile bad;
    return OpenOwnerOnly(bad, badPath) && WriteAll(bad, stored);
}

// A line holds one value: a line break in it would cut it in two, and the reader would take
// the file as torn at every start. Such characters are dropped (the value itself is not
// logged: it may be a password).
QString C_TConfFile::Storable(int index) const
{
    const QString& value = m_values[index];
    if (std::none_of(value.begin(), value.end(), IsUnstorable)) return value;
    QString kept;
    kept.reserve(value.size());
    for (const QChar c : value)
        if (!IsUnstorable(c)) kept += c;
    TLOG_WARNING(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" value of ") + m_keys[index] +
                 QStringLiteral(" holds line breaks or control characters, stored without them"));
    return kept;
}

bool C_TConfFile::Save()
{
    QDir().mkdir(QFileInfo(m_path).absolutePath());  // last level only

    QString text;
    for (int i = 0; i < m_keys.size(); ++i)
        text += m_keys[i] + kKeyValueSeparator + Storable(i) + QLatin1Char('\n');

    // Built before the file is truncated, so a failure here leaves the old file whole.
    const QByteArray envelope = C_TCrypto::Crypt(text.toUtf8());
    QFile file;
    bool opened = false;
    if (!envelope.isEmpty() && !m_path.isEmpty()) {
        if (m_ownerOnly) {
            opened = OpenOwnerOnly(file, m_path);
        } else {
            file.setFileName(m_path);
            opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
    }
    if (!opened) {
        TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" cannot open for writing"));
        return false;
    }
    QByteArray out;
    out.reserve(envelope.size() + 1);
    out.append(kFormatVersion);
    out.append(envelope);
    if (!WriteAll(file, out)) {
        TLOG_ERROR(QStringLiteral("C_TConfFile ") + m_path + QStringLiteral(" short write"));
        return false;
    }
    return true;
}

bool C_TConfFile::Contains(const QString& key) const
{
    return m_keys.contains(key);
}

QString& C_TConfFile::Value(const QString& key)
{
    int index = m_keys.indexOf(key);
    if (index < 0) {
        m_keys.append(key);
        m_values.append(QString());
        index = m_keys.size() - 1;
    }
    return m_values[index];
}

void C_TConfFile::Remove(const QString& key)
{
    const int index = m_keys.indexOf(key);
    if (index < 0) return;
    m_keys.removeAt(index);
    m_values.removeAt(index);
}
