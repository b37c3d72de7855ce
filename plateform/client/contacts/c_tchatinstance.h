#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The history of one chat. The body is a stand-in until chat is built: its lines are kept in
// memory and each AddLine is recorded "C_TChatHistory::AddLine(<kind>,<user id hex>)".
class C_TChatHistory
{
public:
    // Line kinds; 4 is a user who left.
    enum Kind : int { kLineUserLeft = 4 };
    struct S_THistoryLine
    {
        int kind = 0;
        quint64 userId = 0;
        QString text;
        QDateTime time;
    };
    void AddLine(const S_THistoryLine& line);
    const QList<S_THistoryLine>& GetLines() const { return m_lines; }

private:
    QList<S_THistoryLine> m_lines;
};

// The chat of the current room. The body is a stand-in until chat is built: the lines it
// receives are kept in memory only (no history file, no notice, no widget), and Save writes
// no chat file: it records "C_TChatInstance::Save(<folder>)" and fails with an ERROR line
// unless a test arms its answer.
class C_TChatInstance : public QObject
{
    Q_OBJECT
public:
    struct S_TLine
    {
        quint64 sender = 0;
        QString text;
        QDateTime time;  // local time
        quint8 zone = 0;
    };

    Q_DISABLE_COPY(C_TChatInstance)
    C_TChatInstance() = default;
    ~C_TChatInstance() = default;

    // Appends the line; the time is kept as local time.
    void ReceiveMessage(quint64 sender, const QString& text, const QDateTime& time, quint8 zone);
    // Drops the zone's lines, every line for zone 0. Records "C_TChatInstance::ClearChat(<zone>)".
    void ClearChat(quint8 zone);

    const QList<S_TLine>& GetLines() const { return m_lines; }
    // Writes the chat file into a save folder; true when written.
    bool Save(const QString& folder);

    // The room's members, by user id, in arrival order (each once).
    void AddMember(quint64 userId);
    void RemoveMember(quint64 userId);
    bool HasMember(quint64 userId) const { return m_members.contains(userId); }
    QList<quint64> GetMembers() const { return m_members; }
    C_TChatHistory* GetHistory() { return &m_history; }

signals:
    void NewMessage();
    void MemberChanged();

private:
    QList<S_TLine> m_lines;
    QList<quint64> m_members;
    C_TChatHistory m_history;
};
