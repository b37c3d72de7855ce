#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

// The chat of the current room. The body is a stand-in until chat is built: the lines it
// receives are kept in memory only (no history file, no notice, no widget).
class C_TChatInstance
{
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

private:
    QList<S_TLine> m_lines;
};
