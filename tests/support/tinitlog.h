#pragma once
// What the controller's Init logs at LOG2 as it makes its managers, shared by the in-process
// tests and the program tests.
#include <QString>
#include <QStringList>

namespace TestSupport {
// The lines' texts in their order, without the level tag. The room, the bandwidth-status
// manager and the plug-in interface log nothing.
inline QStringList InitCreationLines()
{
    const QString tag = QStringLiteral("C_TMain::Init() > ");
    QStringList lines;
    for (const char* made : {"I_TMessageEmitter::Create()", "C_TBandwitdthManager::Create()", "C_TDataHolder::Create()",
                             "I_TServersManager::Create()", "I_TPackageManager::Create()",
                             "I_TResourceManager::Create()", "new C_TDropfile()"})
        lines << tag + QLatin1String(made);
    lines << QStringLiteral("C_TMain::Init() >I_TItemManager::Create()");
    for (const char* made :
         {"C_TRendererView2DM::Create()", "C_TInput::Create()",        "C_TClientSynchItem::Create()",
          "C_TNoluBE::Create()",          "C_TLoginManager::Create()", "new C_TBitmapStreamManager()",
          "new C_TTableChatManager()",    "new C_TChatManager()",      "new C_TContactManager()",
          "new C_TSaveManager()",         "new C_TSaveAndExport()",    "new C_TNetworkManager()",
          "new C_TNetworkState()",        "new C_TProxyManager()",     "new C_TThemesManager()",
          "new C_TExternalHttp()",        "new C_TEventManager()",     "new m_custoManager()",
          "new C_TAudioManager()",        "new C_TVideoManager()"})
        lines << tag + QLatin1String(made);
    return lines;
}
}  // namespace TestSupport
