#include "c_tprocotolservermanager.h"

#include "c_tplaceholderjournal.h"
#include "s_tmessage.h"
#include "tlog.h"

C_TProcotolServerManager::~C_TProcotolServerManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TProcotolServerManager::~C_TProcotolServerManager"));
    qDeleteAll(m_sent);
    m_sent.clear();
}

bool C_TProcotolServerManager::TSendMessage(S_TMessage* message)
{
    if (!message) {
        TLOG_WARNING(QStringLiteral("C_TProcotolServerManager::TSendMessage() > null message"));
        return false;
    }
    C_TPlaceholderJournal::Record(
        QStringLiteral("C_TProcotolServerManager::TSendMessage(%1)").arg(message->GetType()));
    if (S_TMessage* copy = S_TMessage::Clone(message)) m_sent.append(copy);
    return true;
}

bool C_TProcotolServerManager::Update(bool)
{
    ++m_updateCount;
    return true;
}

bool C_TProcotolServerManager::UpdateSequencers(bool)
{
    ++m_sequencerCount;
    return true;
}

bool C_TProcotolServerManager::OnSessionLost()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TProcotolServerManager::OnSessionLost"));
    m_lostConnection = false;
    return true;
}

I_TClient* C_TProcotolServerManager::GetNetwork(int)
{
    return nullptr;
}

void C_TProcotolServerManager::SendAckAllTable()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TProcotolServerManager::SendAckAllTable"));
}

void C_TProcotolServerManager::Reset()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TProcotolServerManager::Reset"));
}

void C_TProcotolServerManager::DestroySession()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TProcotolServerManager::DestroySession"));
}

void C_TProcotolServerManager::DisconnectAll()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TProcotolServerManager::DisconnectAll"));
}
