#include "c_tguiwebview.h"

#include "c_tcustoresmgr.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "c_twebview.h"
#include "tguithread.h"

C_TGUIWebview::C_TGUIWebview() : C_TGUIWidget(new C_TWebView(C_TRenderer2DQtSoft::GetInstance())) {}

C_TGUIWebview::~C_TGUIWebview()
{
    TASSERT_GUI_THREAD();
    // Collection can run inside a signal of the panel: it goes once control is back in the
    // event loop. A panel its parent already took is null here.
    if (C_TWidgetLua* panel = m_widget.data()) {
        panel->hide();
        panel->deleteLater();
    }
}

void C_TGUIWebview::SetUrl(QString url)
{
    Q_UNUSED(url);
}

QString C_TGUIWebview::GetUrl() const
{
    return QString();
}

void C_TGUIWebview::LoadLocal(QString name)
{
    C_TMain* main = C_TMain::Get();
    if (C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr) custo->GetPath(name);
}

void C_TGUIWebview::RegisterScriptClass()
{
    OLK::Class<C_TGUIWebview, OLK::Instance::NoCopy> registration("Webview");
    registration.constructor()
        .set("SetUrl", &C_TGUIWebview::SetUrl)
        .set("GetUrl", &C_TGUIWebview::GetUrl)
        .set("LoadLocal", &C_TGUIWebview::LoadLocal);
    BindGeometry(registration);
    BindVisibility(registration);
    BindDocking(registration);
    BindFocus(registration);
}
