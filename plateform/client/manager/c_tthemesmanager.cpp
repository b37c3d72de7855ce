#include "c_tthemesmanager.h"

#include "c_tcalltrace.h"

#include <QStringList>

C_TThemesManager::~C_TThemesManager()
{
    TSTANDIN(QStringLiteral("C_TThemesManager::~C_TThemesManager"));
}

void C_TThemesManager::Init()
{
    TSTANDIN(QStringLiteral("C_TThemesManager::Init"));
}

void C_TThemesManager::UpdateThemes(const QList<s_TCatalogPackage>& packages)
{
    QStringList keys;
    for (const s_TCatalogPackage& package : packages) keys << package.m_packageKey;
    TSTANDIN(QStringLiteral("C_TThemesManager::UpdateThemes(%1)").arg(keys.join(QLatin1Char(','))));
    m_lastPackages = packages;
}
