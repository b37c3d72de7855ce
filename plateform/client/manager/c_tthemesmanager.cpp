#include "c_tthemesmanager.h"

#include "c_tplaceholderjournal.h"

#include <QStringList>

C_TThemesManager::~C_TThemesManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TThemesManager::~C_TThemesManager"));
}

void C_TThemesManager::Init()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TThemesManager::Init"));
}

void C_TThemesManager::UpdateThemes(const QList<s_TCatalogPackage>& packages)
{
    QStringList keys;
    for (const s_TCatalogPackage& package : packages) keys << package.m_packageKey;
    C_TPlaceholderJournal::Record(QStringLiteral("C_TThemesManager::UpdateThemes(%1)").arg(keys.join(QLatin1Char(','))));
    m_lastPackages = packages;
}
