#include "c_tsavemanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tsave.h"

#include <QMutexLocker>

C_TSaveManager::C_TSaveManager() = default;

C_TSaveManager::~C_TSaveManager()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::~C_TSaveManager"));
}

C_TSave* C_TSaveManager::GetCurrentSave() const
{
    return C_TArmedAnswers::Answer<C_TSave*>("C_TSaveManager::GetCurrentSave", m_current.get());
}

void C_TSaveManager::CreateNewSave(const QString& name)
{
    TSTANDIN(QStringLiteral("C_TSaveManager::CreateNewSave(%1)").arg(name));
    auto save = std::make_unique<C_TSave>();
    save->m_name = name;
    save->m_id = static_cast<quint64>(C_TClock::WallMs());
    m_current = std::move(save);
}

void C_TSaveManager::ForgetCurrentSave()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::ForgetCurrentSave"));
    m_current.reset();
}

void C_TSaveManager::UpdateHashFile(const QString& path)
{
    QMutexLocker lock(&m_hashFileMutex);
    TSTANDIN(QStringLiteral("C_TSaveManager::UpdateHashFile(%1)").arg(path));
}
