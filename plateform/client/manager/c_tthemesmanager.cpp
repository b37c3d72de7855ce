#include "c_tthemesmanager.h"

#include "c_tcalltrace.h"

#include <QStringList>

namespace {
QString KeysText(const QList<s_TCatalogPackage>& packages)
{
    QStringList keys;
    for (const s_TCatalogPackage& package : packages) keys << package.m_packageKey;
    return keys.join(QLatin1Char(','));
}
}  // namespace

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
    TSTANDIN(QStringLiteral("C_TThemesManager::UpdateThemes(%1)").arg(KeysText(packages)));
    m_lastPackages = packages;
}
