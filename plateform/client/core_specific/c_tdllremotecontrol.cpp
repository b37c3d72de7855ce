#include "c_tdllremotecontrol.h"

#include "c_tcalltrace.h"

void C_TDllRemoteControl::SetId(qint32 id)
{
    m_id = id;
    m_value = 0;
}

void C_TDllRemoteControl::Reset()
{
    m_id = 0;
    m_value = 0;
}

void C_TDllRemoteControl::Notify()
{
    TSTANDIN(QStringLiteral("C_TDllRemoteControl::Notify(%1)").arg(m_id));
}
