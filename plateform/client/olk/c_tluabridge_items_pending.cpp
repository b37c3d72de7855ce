// temporary until merged: the plug-in interface's message from the scripts, as the stand-in
// answers it while no library registers.
#include "c_tappinterface.h"
#include "tlog.h"

void C_TAppInterface::ReceiveLuaMessage(const QString& name, int, const QString&)
{
    TLOG_WARNING(QStringLiteral("C_TAppInterface::ReceiveLuaMessage(") + name + QStringLiteral(") unknown dll"));
}
