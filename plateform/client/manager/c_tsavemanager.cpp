#include "c_tsavemanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tsave.h"

#include <QMutexLocker>

C_TSaveManager::~C_TSaveManager()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::~C_TSaveManager"));
}

C_TSave* C_TSaveManager::GetCurrentSave() const
{
    return C_TArmedAnswers::Answer<C_TSave*>("C_TSaveManager::GetCurrentSave", nullptr);
}

void C_TSaveManager::ForgetCurrentSave()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::ForgetCurrentSave"));
}

void C_TSaveManager::UpdateHashFile(const QString& path)
{
    QMutexLocker lock(&m_hashFileMutex);
    TSTANDIN(QStringLiteral("C_TSaveManager::UpdateHashFile(%1)").arg(path));
}
