/*
 * Builds the package editor as a tab widget with four empty, named pages, and records its
 * construction in the call trace.
 */
#include "c_teditpanel.h"

#include "c_tcalltrace.h"
#include "tshellwidgets.h"

#include <QCoreApplication>
#include <QTabWidget>

using TShellWidgets::Add;

C_TEditPanel::C_TEditPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    TSTANDIN(QStringLiteral("C_TEditPanel::C_TEditPanel"));
    setObjectName(QStringLiteral("EditPackage"));
    tabPackage = Add<QTabWidget>(this, "tabPackage");
    const struct
    {
        const char* name;
        const char* title;
    } tabs[] = {
        {"tabObject", QT_TRANSLATE_NOOP("EditPackage", "Objet")},
        {"tabAdvanced", QT_TRANSLATE_NOOP("EditPackage", "Avancé")},
        {"tabCommon", QT_TRANSLATE_NOOP("EditPackage", "Commun")},
        {"tabGlobal", QT_TRANSLATE_NOOP("EditPackage", "Global")},
    };
    // QT_TRANSLATE_NOOP only marks the titles for extraction; the lookup happens here, once, and
    // needs the same "EditPackage" context to find them.
    for (const auto& tab : tabs)
        tabPackage->addTab(Add<QWidget>(tabPackage, tab.name), QCoreApplication::translate("EditPackage", tab.title));
}
