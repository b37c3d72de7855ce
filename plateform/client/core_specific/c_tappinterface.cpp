#include "c_tappinterface.h"

#include "c_tplaceholderjournal.h"

C_TAppInterface::~C_TAppInterface()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAppInterface::~C_TAppInterface"));
}

void C_TAppInterface::NotifyProxy(const QString& host, int port, const QString& user, const QString&)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAppInterface::NotifyProxy(%1,%2,%3)").arg(host).arg(port).arg(user));
}

void C_TAppInterface::NotifyLanguage(const QString& language)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAppInterface::NotifyLanguage(%1)").arg(language));
}

void C_TAppInterface::ClearCallbacks()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAppInterface::ClearCallbacks"));
}
