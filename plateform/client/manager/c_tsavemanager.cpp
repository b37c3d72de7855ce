#include "c_tsavemanager.h"

#include "c_tcalltrace.h"
#include "c_tsave.h"

C_TSaveManager::~C_TSaveManager()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::~C_TSaveManager"));
    delete m_currentSave;
}

void C_TSaveManager::SetCurrentSave(C_TSave* save)
{
    if (save == m_currentSave) return;
    delete m_currentSave;
    m_currentSave = save;
}

void C_TSaveManager::ForgetCurrentSave()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::ForgetCurrentSave"));
    C_TSave* save = m_currentSave;
    m_currentSave = nullptr;
    delete save;
}
