#pragma once
#include "c_tchatline.h"
#include "c_tmutexlocker.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class C_TSynchChat;

// The lines of one chat, newest first. Private chats also keep them on disk: one JSON array
// per contact and month, "Save/<yyyy>/<MM>/chat_<contact hex>.txt" in the user data folder,
// appended line by line.
class C_TChatHistory
{
public:
    C_TChatHistory() = default;
    ~C_TChatHistory();
    Q_DISABLE_COPY(C_TChatHistory)

    // A system or invitation line at the front (zone 255). Lines about the room's bots, and
    // devices that are not animators, are not kept.
    void AddLine(int type, quint64 senderId, const QString& text, const QDateTime& localTime);
    // Puts the line at the front; owned from then on.
    void Prepend(C_TChatLine* line);
    // At the end (oldest); owned from then on. For filling a history nothing else reads yet.
    void Append(C_TChatLine* line);
    // The zone's lines; zone 0 every line.
    void RemoveLines(quint8 zone);
    void Clear() { RemoveLines(0); }

    // Reads a JSON array of lines into the front of the history (the file's newest first);
    // with a synchronised chat, every message line also becomes one of its entries.
    bool LoadFile(const QString& path, C_TSynchChat* synch);
    // Turns on the month files and reads the month's file when there is one.
    bool LoadMonth(int year, int month, quint64 contactId);
    // A history file of the contact for a month before (year, month).
    static bool HasOlderHistory(int year, int month, quint64 contactId);
    // Deletes the contact's history files of every month.
    static void DeleteFiles(quint64 contactId);
    // Appends a line's JSON text to the contact's file of the line's own month (the clock's
    // month for a line without a valid time).
    void WriteLine(const QByteArray& objectText, quint64 contactId, const QDateTime& localTime = QDateTime());
    void CloseFile();

    // "chat_<hex>.txt"; the month folder of (year, month) under the saves folder.
    static QString FileName(quint64 contactId);
    static QString MonthFolder(int year, int month);

    bool IsWriteEnabled() const { return m_writeEnabled; }
    // A copy of the lines, newest first.
    QList<C_TChatLine> GetLines() const;
    int GetCount() const;

    // The end of the last whole element of a JSON array cut short: the offset just after
    // that element, or just after the "[" when none is whole; -1 when the text starts no
    // array. String contents are skipped, so a brace in a message is no element's end.
    static qint64 LastWholeElementEnd(const QByteArray& text);

private:
    // Opens the contact's file of the month at the end; false when it cannot be opened.
    bool OpenFile(quint64 contactId, int year, int month);
    // A file torn in the middle of a line (a crash during an append) is cut back to its last
    // whole line and closed again; the torn tail is appended to "<name>.bad". False when the
    // file needs no cut or cannot be read as an array cut short.
    static bool CutTornFile(QFile& file);
    // The offset of the open file's last byte at or before from that is no JSON white space,
    // with that byte; -1 when there is none.
    qint64 LastNonSpace(qint64 from, char& c);
    // Adds a damaged file's bytes to "<name>.bad" and empties it; false, with the file
    // closed, when they cannot be kept.
    bool SetAsideDamagedFile();

    QList<C_TChatLine*> m_lines TGUARDED_BY(m_mutex);  // owned; index 0 the newest
    std::unique_ptr<QFile> m_file;
    int m_fileYear = 0;  // the month of m_file
    int m_fileMonth = 0;
    bool m_writeEnabled = false;
    mutable C_TMutex m_mutex;
};
