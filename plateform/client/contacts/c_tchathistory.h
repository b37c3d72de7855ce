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
    // Appends a line's JSON text to the current month's file of the contact.
    void WriteLine(const QByteArray& objectText, quint64 contactId);
    void CloseFile();

    // "chat_<hex>.txt"; the month folder of (year, month) under the saves folder.
    static QString FileName(quint64 contactId);
    static QString MonthFolder(int year, int month);

    bool IsWriteEnabled() const { return m_writeEnabled; }
    // A copy of the lines, newest first.
    QList<C_TChatLine> GetLines() const;
    int GetCount() const;

private:
    // Opens the month file of the contact at the end; false when it cannot be opened.
    bool OpenFile(quint64 contactId);
    // The offset of the open file's last byte at or before from that is no JSON white space,
    // with that byte; -1 when there is none.
    qint64 LastNonSpace(qint64 from, char& c);
    // Keeps a damaged file as "<name>.bad" and starts a new one.
    bool SetAsideDamagedFile(quint64 contactId);

    QList<C_TChatLine*> m_lines TGUARDED_BY(m_mutex);  // owned; index 0 the newest
    std::unique_ptr<QFile> m_file;
    bool m_writeEnabled = false;
    mutable C_TMutex m_mutex;
};
