/*
 * Gives loaded DLLs their access to the program: logging, paths, resource pictures, script events
 * and the opening of URLs. In the other direction, it passes proxy settings, the language and
 * script messages to the callbacks the DLLs registered by name. The callback table is guarded by
 * m_mutex, which is held only while the table is read or changed, not while a callback runs.
 * Managers are looked up afresh on each call, and a missing one leads to an empty or default
 * result or to nothing being done.
 */
#include "c_tappinterface.h"

#include "c_tcalltrace.h"
#include "c_tcustoresmgr.h"
#include "c_tdropfile.h"
#include "c_teventmanager.h"
#include "c_thelperlibrary.h"
#include "c_titem.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_trendererview2dm.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_ttexture.h"
#include "datacallback.h"
#include "i_tadmingui.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tevent.h"
#include "tfileutils.h"
#include "tlog.h"
#include "tscripteventtypes.h"
#include "tsessionerrorcodes.h"

#include <QWidget>

namespace {
const QString kDllTag = QStringLiteral("DLL > ");
// DropFile's origin of a file that was not dropped by hand.
constexpr qint32 kOriginOpened = 1;

QString Key(const QString& name)
{
    // Registration and lookup must both build their key here: an entry stored as "#abc" is not
    // found under "abc".
    return QLatin1Char('#') + name;
}

// The script bridge of the running package, null without one.
C_TLUABridge* CurrentBridge()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package ? package->GetScriptBridge() : nullptr;
}

void SessionError(int code)
{
    if (C_TLUABridge* bridge = CurrentBridge()) bridge->SessionError(code);
}
}  // namespace

C_TAppInterface::~C_TAppInterface()
{
    TTRACE(QStringLiteral("C_TAppInterface::~C_TAppInterface"));
}

void C_TAppInterface::LogInfo(const QString& text)
{
    TLOG1(kDllTag + text);
}

void C_TAppInterface::LogWarning(const QString& text)
{
    TLOG_WARNING(kDllTag + text);
}

void C_TAppInterface::LogError(const QString& text)
{
    TLOG_ERROR(kDllTag + text);
}

QString C_TAppInterface::GetCustomResourcePath(const QString& name)
{
    C_TMain* main = C_TMain::Get();
    C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr;
    return custo ? custo->GetPath(name) : QString();
}

QString C_TAppInterface::GetDataPath(const QString& relative)
{
    // The two parts are joined as they are; no separator is added between them.
    return C_TPathManager::GetInstance()->GetUserDataFolder() + relative;
}

QString C_TAppInterface::GetExportPath()
{
    const QString folder = C_TPathManager::GetInstance()->GetExportFolder();
    // A failure is only logged and the path is returned all the same, so a caller must still
    // expect its own writing to fail.
    if (!CreatePath(folder)) TLOG_ERROR(QStringLiteral("C_TAppInterface::GetExportPath() cannot create ") + folder);
    return folder;
}

void C_TAppInterface::PostScriptEvent(const QString& first, int number, const QString& second)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::DllMessage);
    event.m_text = first;
    event.m_value = number;
    event.m_text2 = second;
    events->PostEvent(event);
}

void C_TAppInterface::RegisterCallBack(const QString& name, dllcommon::DataCallback* callback)
{
    C_TMutexLocker lock(&m_mutex);
    // The first registration of a name wins. The name becomes free again only through
    // ClearCallbacks.
    if (m_callbacks.contains(Key(name))) {
        // Released early so that the mutex is not held while the error is logged.
        lock.unlock();
        TLOG_ERROR(QStringLiteral("C_TAppInterface::RegisterCallBack(") + name + QStringLiteral(") Already register"));
        return;
    }
    // A null callback is stored as well: the broadcasts skip it, and ReceiveLuaMessage reports it
    // separately from an unknown name.
    m_callbacks.insert(Key(name), callback);
}

QImage C_TAppInterface::GetResourceImage(quint32 id)
{
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    C_TResource* resource = resources ? resources->GetResource(id) : nullptr;
    // An empty picture is the answer for a missing resource, for one of another type and for one
    // not available yet; the caller cannot tell them apart.
    if (!resource || resource->GetType() != I_TResource::TBitmap) return QImage();
    auto* image = dynamic_cast<C_TResourceImage*>(resource);
    if (!image) return QImage();

    C_TResourceImageProvider* provider = resources->GetImageProvider();
    if (!provider || !provider->CanGiveResource(resource, true)) {
        // The caller asks again later; the manager asks the owner only once.
        resources->RequestResource(id);
        return QImage();
    }
    // A sub-image gives its root's picture, as the scene draws it from that root.
    C_TTexture* texture = image->GetPixmap();
    return texture && !texture->isNull() ? texture->toImage() : QImage();
}

int C_TAppInterface::GetDPIScaleFactor()
{
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    QWidget* window = gui ? gui->GetParentWidget() : nullptr;
    // Without a window there is no screen to measure, so the default scale is returned.
    return window ? C_THelperLibrary::GetWindowDPIScale(window->winId()) : C_THelperLibrary::kDefaultScale;
}

void C_TAppInterface::OpenUrl(const QUrl& url)
{
    C_TMain* main = C_TMain::Get();
    C_TDropfile* drops = main ? main->GetDropManager() : nullptr;
    if (!drops) return;
    I_TServersManager* servers = I_TServersManager::Get();
    I_TNetworkServer* logical = servers ? servers->GetNetwork(TChannel::kLogical) : nullptr;
    // Opening needs the logical connection to be in a table; in any other state the call ends
    // without an error to the script, unlike the two refusals below.
    if (!logical || logical->GetStatusValue() != TConnectionStatus::kInTable) return;

    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    if (view && view->IsCameraSynch()) {
        SessionError(TSessionErrorCode::CAMERA_SYNCHRONISED);
        return;
    }
    const quint8 zone = C_TRoom::GetCurrentZone();
    C_TRoom* room = main->GetRoom();
    // The seat matters only in a room that names its zones. Where the list of zone names is empty,
    // a user in zoneNull or zoneDefault may open files and links too.
    if ((zone == C_TItem::zoneNull || zone == C_TItem::zoneDefault) && room && !room->GetZoneNames().isEmpty()) {
        SessionError(TSessionErrorCode::NOT_SEATED);
        return;
    }

    // A file URL is turned into a plain path and marked as opened, not dropped by hand; all others
    // go to DropUrl unchanged.
    if (url.isLocalFile())
        drops->DropFile(url.toLocalFile(), kOriginOpened, QPointF());
    else
        drops->DropUrl(url);
}

QList<dllcommon::DataCallback*> C_TAppInterface::Callbacks() const
{
    // The list is a copy, so the broadcasts call the DLLs without holding the mutex and a callback
    // may itself register or clear. It also means that ClearCallbacks does not stop a broadcast
    // already under way, so the callback objects have to outlive it.
    C_TMutexLocker lock(&m_mutex);
    return m_callbacks.values();
}

void C_TAppInterface::SendProxySettings(const QString& host, quint16 port, const QString& user, const QString& password)
{
    // The password goes to the callbacks but is left out of the trace.
    TTRACE(QStringLiteral("C_TAppInterface::SendProxySettings(%1,%2,%3)").arg(host).arg(port).arg(user));
    for (dllcommon::DataCallback* callback : Callbacks())
        if (callback) callback->OnProxySettings(host, port, user, password);
}

void C_TAppInterface::SendLanguage(const QString& language)
{
    TTRACE(QStringLiteral("C_TAppInterface::SendLanguage(%1)").arg(language));
    for (dllcommon::DataCallback* callback : Callbacks())
        if (callback) callback->OnLanguage(language);
}

void C_TAppInterface::ReceiveLuaMessage(const QString& name, int number, const QString& text)
{
    dllcommon::DataCallback* callback = nullptr;
    bool known = false;
    {
        // The inner block ends the lock before the callback is called. Whether the name was found
        // is kept apart from the pointer, because a registered pointer may itself be null.
        C_TMutexLocker lock(&m_mutex);
        const auto it = m_callbacks.constFind(Key(name));
        known = it != m_callbacks.constEnd();
        if (known) callback = it.value();
    }
    if (!known) {
        TLOG_WARNING(QStringLiteral("C_TAppInterface::ReceiveLuaMessage(") + name + QStringLiteral(") unknown dll"));
    } else if (!callback) {
        TLOG_ERROR(QStringLiteral("C_TAppInterface::ReceiveLuaMessage(") + name + QStringLiteral(") dll callback NULL"));
    } else {
        callback->OnLuaMessage(number, text);
    }
}

void C_TAppInterface::ClearCallbacks()
{
    TTRACE(QStringLiteral("C_TAppInterface::ClearCallbacks"));
    C_TMutexLocker lock(&m_mutex);
    // Only the table is emptied; the callback objects are not deleted here and remain the business
    // of whoever registered them.
    m_callbacks.clear();
}
