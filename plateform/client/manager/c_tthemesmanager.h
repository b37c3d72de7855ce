#pragma once
#include "s_tcatalogpackage.h"

#include <QList>
#include <QString>
#include <QStringList>

// The installed themes (U "Themes/<name>_THEME.dat", each holding ":/Vantrel/Themes/<name>/"),
// the current one, and the reload of everything that depends on it. GUI thread only.
class C_TThemesManager
{
public:
    Q_DISABLE_COPY(C_TThemesManager)
    C_TThemesManager() = default;
    ~C_TThemesManager();

    // Lists the installed themes and selects the configured one ("CurrentTheme").
    void Init();
    // An empty name is "Default". A name not installed is logged and ignored.
    void SetCurrentTheme(const QString& name);
    // Registers the current theme's bundle and, outside a table with a window attached,
    // reloads the interface; whether the registration succeeded.
    bool ApplyTheme();
    bool UnloadTheme();
    QStringList GetThemes() const { return m_themes; }
    QString GetCurrentTheme() const { return m_current; }
    // Fetches every "<name>_THEME" record's bundle that the back end holds newer than the
    // installed copy (or that is not installed yet).
    void UpdateThemes(const QList<s_TCatalogPackage>& packages);

private:
    static QString ThemeFile(const QString& name);

    QStringList m_themes;  // directory order of U "Themes/", then what UpdateThemes added
    QString m_current;     // empty until the first selection
};
