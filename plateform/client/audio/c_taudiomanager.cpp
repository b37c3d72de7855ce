#include "c_taudiomanager.h"

void C_TAudioManager::RestartAudio(bool)
{
    ++m_restarts;
}
