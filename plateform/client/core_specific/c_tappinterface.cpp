#include "c_tappinterface.h"

#include "c_tcalltrace.h"
#include "tlog.h"

C_TAppInterface::~C_TAppInterface()
{
    TSTANDIN(QStringLiteral("C_TAppInterface::~C_TAppInterface"));
}

void C_TAppInterface::SendProxySettings(const QString& host, int port, const QString& user, const QString&)
{
    TSTANDIN(QStringLiteral("C_TAppInterface::SendProxySettings(%1,%2,%3)").arg(host).arg(port).arg(user));
}

void C_TAppInterface::NotifyLanguage(const QString& language)
{
    TSTANDIN(QStringLiteral("C_TAppInterface::NotifyLanguage(%1)").arg(language));
}

void C_TAppInterface::ClearCallbacks()
{
    TSTANDIN(QStringLiteral("C_TAppInterface::ClearCallbacks"));
}

void C_TAppInterface::ReceiveLuaMessage(const QString& name, int code, const QString&)
{
    TSTANDIN(QStringLiteral("C_TAppInterface::ReceiveLuaMessage(%1,%2)").arg(name).arg(code));
    TLOG_WARNING(QStringLiteral("C_TAppInterface::ReceiveLuaMessage(") + name + QStringLiteral(") unknown dll"));
}
