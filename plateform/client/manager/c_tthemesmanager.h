#pragma once
#include "s_tcatalogpackage.h"

#include <QList>

// The theme manager. The body is a stand-in until themes are built.
class C_TThemesManager
{
public:
    Q_DISABLE_COPY(C_TThemesManager)
    C_TThemesManager() = default;
    ~C_TThemesManager();

    void Init();
    // Records "C_TThemesManager::UpdateThemes(<key>,<key>,...)" and keeps the list.
    void UpdateThemes(const QList<s_TCatalogPackage>& packages);
    QList<s_TCatalogPackage> GetLastPackages() const { return m_lastPackages; }

private:
    QList<s_TCatalogPackage> m_lastPackages;
};
