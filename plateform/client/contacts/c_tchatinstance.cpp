#include "c_tchatinstance.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "tlog.h"

#include <algorithm>

void C_TChatInstance::ReceiveMessage(quint64 sender, const QString& text, const QDateTime& time, quint8 zone)
{
    m_lines.append(S_TLine{sender, text, time.toLocalTime(), zone});
}

void C_TChatInstance::ClearChat(quint8 zone)
{
    TSTANDIN(QStringLiteral("C_TChatInstance::ClearChat(%1)").arg(zone));
    if (zone == 0) {
        m_lines.clear();
        return;
    }
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [zone](const S_TLine& line) { return line.zone == zone; }),
                  m_lines.end());
}

bool C_TChatInstance::Save(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TChatInstance::Save(%1)").arg(folder));
    if (C_TArmedAnswers::Answer<bool>("C_TChatInstance::Save", false)) return true;
    TLOG_ERROR(QStringLiteral("C_TChatInstance::Save() > no chat file written in ") + folder);
    return false;
}

void C_TChatInstance::AddMember(quint64 userId)
{
    TSTANDIN(QStringLiteral("C_TChatInstance::AddMember(%1)").arg(userId, 0, 16));
    if (!m_members.contains(userId)) m_members.append(userId);
}

void C_TChatInstance::RemoveMember(quint64 userId)
{
    TSTANDIN(QStringLiteral("C_TChatInstance::RemoveMember(%1)").arg(userId, 0, 16));
    m_members.removeAll(userId);
}

void C_TChatHistory::AddLine(const S_THistoryLine& line)
{
    TSTANDIN(QStringLiteral("C_TChatHistory::AddLine(%1,%2)").arg(line.kind).arg(line.userId, 0, 16));
    m_lines.append(line);
}
