#include "c_tchathistory.h"

#include "c_olkuser.h"
#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_troom.h"
#include "c_tsynchchat.h"
#include "tfileutils.h"
#include "tlog.h"

#include <QDir>
#include <QFileInfo>

#include <cjson/cJSON.h>

namespace {
constexpr int kHistoryRoomSlots = 120;

QString SavesFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetSaveFolder() : QString();
}

// The room's automatic participants leave no join, leave or invitation lines.
bool IsAutomaticParticipant(quint64 userId)
{
    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    const C_OLKUser* user = room ? room->FindUser(userId) : nullptr;
    if (!user || user->GetSlot() < 0 || user->GetSlot() >= kHistoryRoomSlots) return false;
    return user->IsBot() || (user->IsDevice() && !user->IsAnimator());
}

// Sub-folders of a folder, as (number, path); a name that is not a number reads as 0.
QList<QPair<int, QString>> NumberedFolders(const QString& folder)
{
    QList<QPair<int, QString>> out;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        bool ok = false;
        const int number = entry.fileName().toInt(&ok, 10);
        out.append({ok ? number : 0, entry.absoluteFilePath() + QLatin1Char('/')});
    }
    return out;
}

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
}  // namespace

C_TChatHistory::~C_TChatHistory()
{
    CloseFile();
    C_TMutexLocker lock(&m_mutex);
    qDeleteAll(m_lines);
    m_lines.clear();
}

QString C_TChatHistory::FileName(quint64 contactId)
{
    return QStringLiteral("chat_") + QString::number(contactId, 16) + QStringLiteral(".txt");
}

QString C_TChatHistory::MonthFolder(int year, int month)
{
    return SavesFolder() + QString::number(year) + QLatin1Char('/') +
           QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) + QLatin1Char('/');
}

void C_TChatHistory::AddLine(int type, quint64 senderId, const QString& text, const QDateTime& localTime)
{
    if (IsAutomaticParticipant(senderId)) return;
    Prepend(new C_TChatLine(type, senderId, text, localTime, C_TChatLine::kNoZone));
}

void C_TChatHistory::Prepend(C_TChatLine* line)
{
    C_TMutexLocker lock(&m_mutex);
    m_lines.prepend(line);
}

void C_TChatHistory::Append(C_TChatLine* line)
{
    C_TMutexLocker lock(&m_mutex);
    m_lines.append(line);
}

void C_TChatHistory::RemoveLines(quint8 zone)
{
    C_TMutexLocker lock(&m_mutex);
    for (int i = m_lines.size() - 1; i >= 0; --i) {
        if (zone != 0 && m_lines[i]->m_zone != zone) continue;
        delete m_lines.takeAt(i);
    }
}

QList<C_TChatLine> C_TChatHistory::GetLines() const
{
    C_TMutexLocker lock(&m_mutex);
    QList<C_TChatLine> lines;
    lines.reserve(m_lines.size());
    for (const C_TChatLine* line : m_lines) lines.append(*line);
    return lines;
}

int C_TChatHistory::GetCount() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_lines.size();
}

bool C_TChatHistory::LoadFile(const QString& path, C_TSynchChat* synch)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_TChatHistory::LoadFile() > cannot open ") + path);
        return false;
    }
    const QByteArray content = file.readAll();
    file.close();
    cJSON* root = cJSON_ParseWithLength(content.constData(), static_cast<size_t>(content.size()));
    if (!root) {
        TLOG_ERROR(QStringLiteral("C_TChatHistory::LoadFile() > ") + path + QStringLiteral(" invalid JSON"));
        return false;
    }
    if (!cJSON_IsArray(root)) {
        cJSON_Delete(root);
        TLOG_ERROR(QStringLiteral("C_TChatHistory::LoadFile() > ") + path + QStringLiteral(" not a JSON array"));
        return false;
    }
    QList<C_TChatLine*> loaded;  // newest first
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, root)
    {
        C_TChatLine line;
        if (!line.Deserialize(element)) continue;
        if (line.m_type != C_TChatLine::kMessage) continue;
        if (synch)
            synch->Append({line.m_senderId, line.m_time.isValid() ? line.m_time.toMSecsSinceEpoch() : 0, line.m_zone,
                           line.m_text.toUtf8()});
        if (!line.m_text.isEmpty()) loaded.prepend(new C_TChatLine(line));
    }
    cJSON_Delete(root);
    C_TMutexLocker lock(&m_mutex);
    m_lines = loaded + m_lines;
    return true;
}

bool C_TChatHistory::LoadMonth(int year, int month, quint64 contactId)
{
    m_writeEnabled = true;
    const QString path = MonthFolder(year, month) + FileName(contactId);
    if (!QFileInfo::exists(path)) return true;
    // A month file is only ever appended to: a crash tears at most its last line, and the
    // lines before it are still the user's history.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadWrite)) return LoadFile(path, nullptr);
    // Made and not yet written (a crash between the two): no lines.
    if (file.size() == 0) return true;
    // A whole file ends with its "]": it is parsed once, by the load.
    QByteArray end = file.seek(qMax<qint64>(0, file.size() - 64)) ? file.read(64) : QByteArray();
    while (!end.isEmpty() && IsJsonSpace(end.back())) end.chop(1);
    if (!end.endsWith(']')) CutTornFile(file);
    if (LoadFile(path, nullptr)) return true;
    // Torn right after a "]" inside a message.
    return CutTornFile(file) && LoadFile(path, nullptr);
}

qint64 C_TChatHistory::LastWholeElementEnd(const QByteArray& text)
{
    const qint64 size = text.size();
    qint64 at = 0;
    while (at < size && IsJsonSpace(text.at(at))) ++at;
    if (at >= size || text.at(at) != '[') return -1;
    qint64 end = ++at;
    int depth = 1;
    bool inString = false;
    bool escaped = false;
    // One pass with a counter, no recursion: a 1 MB line or deep nesting costs only time.
    for (; at < size; ++at) {
        const char c = text.at(at);
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') {
                inString = false;
                if (depth == 1) end = at + 1;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 1) end = at + 1;
            if (depth == 0) break;
        }
    }
    return end;
}

bool C_TChatHistory::CutTornFile(QFile& file)
{
    const QString path = file.fileName();
    if (!file.seek(0)) return false;
    const QByteArray content = file.readAll();
    auto isArray = [](const QByteArray& bytes) {
        cJSON* root = cJSON_ParseWithLength(bytes.constData(), static_cast<size_t>(bytes.size()));
        const bool array = root && cJSON_IsArray(root);
        cJSON_Delete(root);
        return array;
    };
    if (content.isEmpty() || isArray(content)) return false;
    const qint64 cut = LastWholeElementEnd(content);
    if (cut < 0 || !isArray(content.left(cut) + "\n]")) return false;
    const QByteArray tail = content.mid(cut);
    // The bytes past the last whole line, unless they are only the separator and white space.
    bool torn = false;
    for (const char c : tail) torn = torn || !(IsJsonSpace(c) || c == ',' || c == ']');
    const QString bad = path + QStringLiteral(".bad");
    if (torn) {
        // Added to what an earlier cut kept, before the file is cut: nothing is lost.
        QFile kept(bad);
        if (!kept.open(QIODevice::WriteOnly | QIODevice::Append) || kept.write(tail) != tail.size() || !kept.flush()) {
            TLOG_ERROR(QStringLiteral("C_TChatHistory::CutTornFile() > ") + path +
                       QStringLiteral(" is torn after its last whole line, and its tail cannot be kept in ") + bad);
            return false;
        }
    }
    const QByteArray closing("\n]");
    if (!file.resize(cut) || !file.seek(cut) || file.write(closing) != closing.size() || !file.flush()) {
        TLOG_ERROR(QStringLiteral("C_TChatHistory::CutTornFile() > cannot cut ") + path);
        return false;
    }
    TLOG_WARNING(QStringLiteral("C_TChatHistory::CutTornFile() > ") + path +
                 QStringLiteral(" was torn after its last whole line: cut back to it") +
                 (torn ? QStringLiteral(", the torn tail kept in ") + bad : QString()));
    return true;
}

bool C_TChatHistory::HasOlderHistory(int year, int month, quint64 contactId)
{
    const QString name = FileName(contactId);
    for (const auto& yearFolder : NumberedFolders(SavesFolder())) {
        if (yearFolder.first > year) continue;
        for (const auto& monthFolder : NumberedFolders(yearFolder.second)) {
            if (yearFolder.first == year && monthFolder.first >= month) continue;
            if (QFileInfo(monthFolder.second + name).isFile()) return true;
        }
    }
    return false;
}

void C_TChatHistory::DeleteFiles(quint64 contactId)
{
    const QString name = FileName(contactId);
    for (const auto& yearFolder : NumberedFolders(SavesFolder())) {
        for (const auto& monthFolder : NumberedFolders(yearFolder.second)) {
            const QString path = monthFolder.second + name;
            if (!QFileInfo(path).isFile()) continue;
            const bool removed = QFile::remove(path);
            TLOG1(QStringLiteral("Clear chat ") + path + QLatin1Char(' ') +
                  (removed ? QStringLiteral("true") : QStringLiteral("false")));
        }
    }
}

void C_TChatHistory::CloseFile()
{
    if (m_file) m_file->close();
    m_file.reset();
}

bool C_TChatHistory::OpenFile(quint64 contactId, int year, int month)
{
    const QString folder = MonthFolder(year, month);
    if (!CreatePath(folder)) {
        TLOG_ERROR(QStringLiteral("C_TChatHistory::WriteLine() > cannot create ") + folder);
        return false;
    }
    const QString path = folder + FileName(contactId);
    // Unbuffered: the end is read afresh before every line, as another chat may share the file.
    auto file = std::make_unique<QFile>(path);
    if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        TLOG_ERROR(QStringLiteral("C_TChatHistory::WriteLine() > cannot open ") + path);
        return false;
    }
    m_file = std::move(file);
    m_fileYear = year;
    m_fileMonth = month;
    return true;
}

qint64 C_TChatHistory::LastNonSpace(qint64 from, char& c)
{
    for (qint64 at = from; at >= 0; --at) {
        if (!m_file->seek(at) || !m_file->getChar(&c)) return -1;
        if (!IsJsonSpace(c)) return at;
    }
    return -1;
}

bool C_TChatHistory::SetAsideDamagedFile()
{
    const QString path = m_file->fileName();
    const QString bad = path + QStringLiteral(".bad");
    const QByteArray content = m_file->seek(0) ? m_file->readAll() : QByteArray();
    // Added to what earlier cuts kept there, then the file starts anew: nothing is lost.
    QFile kept(bad);
    const bool saved = kept.open(QIODevice::WriteOnly | QIODevice::Append) &&
                       kept.write(content) == content.size() && kept.flush();
    const bool emptied = saved && m_file->resize(0);
    TLOG_ERROR(QStringLiteral("C_TChatHistory::WriteLine() > ") + path + QStringLiteral(" does not end its JSON array, ") +
               (saved ? QStringLiteral("kept in ") + bad : QStringLiteral("cannot be kept in ") + bad) +
               (emptied ? QStringLiteral(", a new file is started") : QString()));
    if (!emptied) CloseFile();
    return emptied;
}

void C_TChatHistory::WriteLine(const QByteArray& objectText, quint64 contactId, const QDateTime& localTime)
{
    if (!m_writeEnabled) return;
    // The line's own month, not the one the file was opened in: a chat open across a
    // month's end starts the new month's file with the new month's first line.
    const QDate date =
        localTime.isValid() ? localTime.date() : QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).date();
    if (m_file && (m_fileYear != date.year() || m_fileMonth != date.month())) CloseFile();
    if (!m_file && !OpenFile(contactId, date.year(), date.month())) return;
    // Where the new text goes: at the start of an empty file, over the "[" of an empty array,
    // else over the closing "]", checked before each line: a file cut short or edited, or
    // written by another chat, would otherwise be overwritten in its middle.
    qint64 at = 0;
    bool first = true;
    if (m_file->size() > 0) {
        char c = 0;
        qint64 closing = LastNonSpace(m_file->size() - 1, c);
        // Torn in its last line since it was read: cut back to the whole lines.
        if ((closing < 0 || c != ']') && CutTornFile(*m_file)) closing = LastNonSpace(m_file->size() - 1, c);
        if (closing < 0 || c != ']') {
            if (!SetAsideDamagedFile()) return;
        } else {
            const qint64 before = LastNonSpace(closing - 1, c);
            if (before >= 0 && c == '[') at = before;
            else if (before >= 0) {
                at = closing;
                first = false;
            } else if (!SetAsideDamagedFile()) {
                return;
            }
        }
    }
    QByteArray bytes = first ? QByteArray("[\n") : QByteArray(",\n");
    bytes += objectText;
    bytes += "\n]";
    if (!m_file->seek(at) || m_file->write(bytes) != bytes.size() || !m_file->resize(at + bytes.size()))
        TLOG_ERROR(QStringLiteral("C_TChatHistory::WriteLine() > cannot write ") + m_file->fileName());
    m_file->flush();
}
