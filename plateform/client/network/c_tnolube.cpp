#include "c_tnolube.h"

#include "c_tplaceholderjournal.h"

#include <QMutexLocker>

namespace {
QString Entry(const char* method)
{
    return QStringLiteral("C_TNoluBE::") + QLatin1String(method);
}

QString Entry(const char* method, const QString& args)
{
    return Entry(method) + QLatin1Char('(') + args + QLatin1Char(')');
}
}

C_TNoluBE* C_TNoluBE::Create()
{
    return C_TSingleton<C_TNoluBE>::Create();
}

C_TNoluBE* C_TNoluBE::Get()
{
    return C_TSingleton<C_TNoluBE>::Get();
}

void C_TNoluBE::Destroy()
{
    C_TSingleton<C_TNoluBE>::Destroy();
}

C_TNoluBE::~C_TNoluBE()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TNoluBE::~C_TNoluBE"));
}

void C_TNoluBE::Stop()
{
    C_TPlaceholderJournal::Record(Entry("Stop"));
}

int C_TNoluBE::Answer(const QString& method, const QString& entry)
{
    C_TPlaceholderJournal::Record(entry);
    QMutexLocker lock(&m_mutex);
    return m_nextResults.take(method);  // 0 when nothing is armed
}

void C_TNoluBE::SetNextResult(const QString& method, int result)
{
    QMutexLocker lock(&m_mutex);
    m_nextResults.insert(method, result);
}

int C_TNoluBE::LogInfo(const QString& key, const QString& value, bool async)
{
    const QString kept = value.left(255);
    {
        QMutexLocker lock(&m_mutex);
        m_logged.append({key, kept, async});
    }
    const int result = Answer(QStringLiteral("LogInfo"),
                              Entry("LogInfo", key + QLatin1Char(',') + kept + QLatin1Char(',') +
                                                   (async ? QLatin1Char('1') : QLatin1Char('0'))));
    // Outside the lock: the hook may log, and logging may reach LogInfo again.
    if (m_hook) m_hook();
    return result;
}

QList<C_TNoluBE::S_LogEntry> C_TNoluBE::GetLoggedInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_logged;
}

int C_TNoluBE::ReadAccount()
{
    return Answer(QStringLiteral("ReadAccount"), Entry("ReadAccount"));
}

int C_TNoluBE::ReLogin()
{
    return Answer(QStringLiteral("ReLogin"), Entry("ReLogin"));
}

int C_TNoluBE::CreateAccount(const QString& email, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&)
{
    return Answer(QStringLiteral("CreateAccount"), Entry("CreateAccount", email));
}

int C_TNoluBE::UpdateAccount(const QString& email, const QString& language, const QString& nickname,
                             const QString& firstName, const QString& lastName, const QString& society,
                             const QString& phone)
{
    const QStringList args{email, language, nickname, firstName, lastName, society, phone};
    return Answer(QStringLiteral("UpdateAccount"), Entry("UpdateAccount", args.join(QLatin1Char(','))));
}

int C_TNoluBE::ResetPassword(const QString& email)
{
    return Answer(QStringLiteral("ResetPassword"), Entry("ResetPassword", email));
}

int C_TNoluBE::ResendConfirmation()
{
    return Answer(QStringLiteral("ResendConfirmation"), Entry("ResendConfirmation"));
}

int C_TNoluBE::AddFriendship(const QString& email, const QString& message)
{
    return Answer(QStringLiteral("AddFriendship"), Entry("AddFriendship", email + QLatin1Char(',') + message));
}

int C_TNoluBE::ConfirmFriendship(const QString& email)
{
    return Answer(QStringLiteral("ConfirmFriendship"), Entry("ConfirmFriendship", email));
}

int C_TNoluBE::AddFriendshipConfirmed(const QString& email)
{
    return Answer(QStringLiteral("AddFriendshipConfirmed"), Entry("AddFriendshipConfirmed", email));
}
