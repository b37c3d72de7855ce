#pragma once
#include "c_tguiwidget.h"

#include <QString>

// The script class "Webview": a web view panel of the script's own over the table, with the
// 21 common methods of every wrapper and three page methods that show nothing here (the URL
// given changes nothing and reads back empty; a local page only looks its theme file up).
// Scripts make it with Webview() and own it: it goes when collected, and its panel with it,
// hidden at once and deleted by the event loop. GUI thread only.
class C_TGUIWebview : public C_TGUIWidget
{
public:
    // A new hidden panel on the table's renderer widget (none before the controller's start).
    C_TGUIWebview();
    ~C_TGUIWebview();

    void SetUrl(QString url);
    QString GetUrl() const;
    // Looks the name up among the current theme's files, which reports an unknown one.
    void LoadLocal(QString name);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIWebview, "class C_TGUIWebview")
