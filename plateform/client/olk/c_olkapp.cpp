/*
 * Implements the "App" object that Lua scripts use to reach the client. Many methods look up
 * C_TMain, the back end or a manager at each call and fall back to a neutral value such as 0,
 * false or an empty string when it is absent. The package and room lists have no timer here: a
 * script's call refreshes them once enough time has passed. Settings pass a refusal check before
 * they are written, and table activity is reported to the back end through one shared helper. The
 * registration at the end ties script names to the methods.
 */
#include "c_olkapp.h"

#include "c_olkrenderer.h"
#include "c_olkroomlist.h"
#include "c_olksettings.h"
#include "c_olksynchobject.h"
#include "c_olksynchobjecthybrid.h"
#include "c_olkuser.h"
#include "c_taudiomanager.h"
#include "c_tclock.h"
#include "c_tdesktop.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "c_tmessageboxes.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tpackage.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_tsavemanager.h"
#include "i_tlog.h"
#include "c_tlogfile.h"
#include "i_tpackagemanager.h"
#include "s_tcatalogpackage.h"
#include "slb.h"
#include "tconfoptions.h"
#include "tdeployment.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tslot.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace {
constexpr qint64 kAppCatalogFirstDelayMs = 120000;  // added to the first call's time
constexpr qint64 kAppCatalogPeriodMs = 60000;
constexpr qint64 kAppRoomsPeriodMs = 300000;
constexpr int kAppBannerHeight = 65;
constexpr int kAppBannerPointSize = 20;  // the application font's size when "verdana_large" is missing
// A room logo is a small picture; anything bigger is not one worth caching.
constexpr int kAppMaxQrSide = 4096;
// The limit applies to the encoded bytes as downloaded, 4194304 of them, not to the decoded
// picture.
constexpr int kAppMaxLogoBytes = 4 * 1024 * 1024;
const QLatin1String kAppProductName("Qellan");
const QString kAppCatalogName = QStringLiteral("NoluFree");

// One value for the whole process. GetPackages() first stores a time in the future here, which is
// how the first refresh gets its extra delay.
qint64 g_appLastCatalogRefresh = 0;  // epoch ms; 0 never

C_TMain* AppMain()
{
    return C_TMain::Get();
}

void AppScriptError(const QString& message)
{
    // A refused script call is only logged; the calling method then returns normally, so the
    // script runs on.
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(message);
}

// The one record of an unchanged catalogue entry: every list handed out points into this
// store, which lives until exit.
C_OLKPackage* AppStoredPackage(const s_TCatalogPackage& entry)
{
    // Never destroyed: a static's destructor at exit would drop the records it reaches.
    static auto* const s_store = new QHash<QString, C_OLKPackage*>();
    // The null characters keep the parts apart: without them "ab" + "c" and "a" + "bc" would share
    // a record. A changed name or description makes a new key, so it gets a new record while
    // pointers to the old one stay valid.
    const QString id = entry.m_packageKey + QChar(0) + entry.m_name + QChar(0) + entry.m_description;
    // The lookup inserts a null pointer for an unknown key, and the reference lets the next line
    // fill that same entry.
    C_OLKPackage*& record = (*s_store)[id];
    if (!record) record = new C_OLKPackage(entry.m_packageKey, entry.m_name, entry.m_description);
    return record;
}

// The package the package manager is running now. This is another source than
// C_OLKApp::GetCurrentPackage(), which reads the room's session record, so the two can differ.
QString AppRunningPackageName()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    const C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package ? package->GetInternalName() : QString();
}

// Joins folder and file without adding a separator, so the folder has to end with one. With no
// path manager the file name comes back unchanged.
QString AppPackageResource(const QString& file)
{
    const C_TPathManager* paths = C_TPathManager::GetInstance();
    return (paths ? paths->GetPackageResourcePath(AppRunningPackageName()) : QString()) + file;
}

// The scripts' button flags, one bit each.
enum E_TAppButtonFlag : int {
    kAppButtonOk = 1,
    kAppButtonCancel = 2,
    kAppButtonYes = 4,
    kAppButtonNo = 8,
};

// Expects a single flag. A combination such as 3 (OK and Cancel) matches no case and gives
// NoButton.
QMessageBox::StandardButton AppButtonOfFlag(int flag)
{
    switch (flag) {
    case kAppButtonOk: return QMessageBox::Ok;
    case kAppButtonCancel: return QMessageBox::Cancel;
    case kAppButtonYes: return QMessageBox::Yes;
    case kAppButtonNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QString AppStampText(const QDateTime& time)
{
    // The quoted h is literal text: five past two in the afternoon ends in "14h05". The text goes
    // into file names, where Windows does not accept a colon.
    return time.toString(QStringLiteral("yyyy-MM-dd hh'h'mm"));
}

QDateTime AppLocalNow()
{
    return QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toLocalTime();
}

// The names of the users at the local user's table, in slot order.
QString AppTableUserNames(const C_TRoom* room)
{
    if (!room) return QString();
    const C_OLKUser* me = room->GetMe();
    if (!me) return QString();
    QStringList names;
    // The room's user limit is clamped to 0-120, so the loop stays within the slots a session has.
    const int slotCount = qBound(0, room->GetMaxUser(), TSlot::kCount);
    for (int slot = 0; slot < slotCount; ++slot) {
        if (room->GetSlotStatus(slot) != TSlot::OCCUPIED) continue;
        const C_OLKUser* user = room->GetUserBySlot(slot);
        // Sharing an action zone is what counts as sitting at the same table. The local user
        // passes this test too, so their own name is listed when their slot is occupied.
        if (user && user->GetActionZone() == me->GetActionZone()) names << user->GetName();
    }
    return names.join(QStringLiteral(", "));
}

// Writes two lines over the bottom of the picture itself: the time stamp with the product text,
// then the names at the table. The picture does not grow, so the text covers what was rendered
// there.
void AppDrawBanner(QImage& picture, const QString& stamp)
{
    QFont font = QGuiApplication::font();
    font.setPointSize(kAppBannerPointSize);
    C_TMain* main = AppMain();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    // The cast gives null both for a missing resource and for one that is not a font; in either
    // case, or when the resource has no font loaded, the application font set above stays.
    if (const auto* named = resources ? dynamic_cast<const C_TResourceFont*>(resources->GetResourceByName(QStringLiteral("verdana_large"))) : nullptr)
        if (const QFont* loaded = named->GetFont()) font = *loaded;
    // Both values are filled in by one call, so a translation may put %1 and %2 in any order.
    const QString powered = QCoreApplication::translate("NoluCore", "%1 powered by %2")
                                .arg(kAppProductName, QString::fromLatin1(TDeployment::kProductWebUrl));
    const QString text = stamp + QStringLiteral(" - ") + powered + QLatin1Char('\n') +
                         AppTableUserNames(main ? main->GetRoom() : nullptr);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setFont(font);
    // This QRect constructor takes both corners as included. A picture of 200 by 100 gives columns
    // 5 to 194 and rows 35 to 99, which is 65 rows with a margin of 5 on each side.
    const QRect band(QPoint(5, picture.height() - kAppBannerHeight), QPoint(picture.width() - 6, picture.height() - 1));
    painter.drawText(band, Qt::AlignRight | Qt::AlignTop, text);
}

enum class E_AppActivity { kSitDown, kGetUp, kCreate };

// Collects what the three reports have in common and sends the one asked for. Without a back end
// nothing is sent; without a room the report still goes out, with room id "0" and an empty table
// name.
void AppReportActivity(E_AppActivity kind, int table, const QString& setup, const QString& package)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return;
    C_TMain* main = AppMain();
    const C_TRoom* room = main ? main->GetRoom() : nullptr;
    const QString setupName = setup.isEmpty() ? QString(kAppProductName) : setup;
    const QString roomId = QString::number(room ? quint64(room->GetRoomId()) : 0);
    // The zone name is looked up by a single byte: table 257 takes the name of zone 1, while the
    // report itself carries 257.
    const QString tableName = room ? room->GetZoneName(quint8(table & 0xFF)) : QString();
    switch (kind) {
    case E_AppActivity::kSitDown: {
        const C_OLKUser* me = room ? room->GetMe() : nullptr;
        // Only the sit-down report says whether the local user is master, as it stands at the
        // moment of the call.
        backEnd->StatsActivitySitDown(table, roomId, package, setupName, tableName, me && me->IsMaster());
        break;
    }
    case E_AppActivity::kGetUp:
        backEnd->StatsActivityGetUp(table, roomId, package, setupName, tableName);
        break;
    case E_AppActivity::kCreate:
        backEnd->StatsActivityCreate(table, roomId, package, setupName, tableName);
        break;
    }
}

// [app, item id] -> [the item's script object as a "SynchObject" of its own class, or nil]
class FC_GetOLKObject : public OLK::FuncCall
{
public:
    // Declares the result and argument types of the function to the binding: a hybrid synch object
    // from one unsigned id.
    FC_GetOLKObject() { setSignature(OLK::TypeID::of<C_OLKSynchObjectHybrid*>(), {OLK::TypeID::of<unsigned int>()}); }

    // Works on the Lua stack directly, with the app at index 1 and the id at index 2. It returns
    // the number of results pushed, or kRaise when an error is to be raised in the script.
    int call(lua_State* L) override
    {
        C_OLKApp* app = nullptr;
        if (!OLK::Private::Type<C_OLKApp*>::get(L, 1, app)) return OLK::Private::kRaise;
        if (!app) return OLK::Private::Raise(L, "Invalid object for this method");
        constexpr int kExpected = 1;
        // The app itself is taken off the count: app:GetOLKObject(7) puts two values on the stack
        // and counts as one argument.
        const int given = lua_gettop(L) - 1;
        if (given != kExpected) return OLK::Private::RaiseArgumentCount(L, given, kExpected);
        C_TItem* found = nullptr;
        // Conversion starts at index 2, after the app. The lambda runs with the converted id and
        // leaves the item in found, which stays null when there is no such item.
        const int converted = OLK::Private::Arguments<unsigned int>::run<void>(
            L, 2, [app, &found](unsigned int id) { found = app->FindTableItem(id); }, std::make_index_sequence<kExpected>{});
        if (converted == OLK::Private::kRaise) return OLK::Private::kRaise;
        OLK::ClassInfo* presented = nullptr;
        // The class to present the object as is looked up before the push, so that a failed lookup
        // raises an error with nothing pushed.
        if (!OLK::Private::FindClass<C_OLKSynchObjectHybrid>(L, presented)) return OLK::Private::kRaise;
        C_OLKSynchObject* object = found ? found->GetSynchObject(true) : nullptr;
        return C_OLKSynchObject::PushAs(L, object, presented) ? 1 : OLK::Private::kRaise;
    }
};
}  // namespace

C_OLKRenderer* C_OLKApp::GetRenderer() const
{
    // Holds nothing: one for the process, alive until exit.
    static C_OLKRenderer* const s_renderer = new C_OLKRenderer();
    return s_renderer;
}

C_TRoom* C_OLKApp::GetRoom() const
{
    C_TMain* main = AppMain();
    return main ? main->GetRoom() : nullptr;
}

int C_OLKApp::GetNbSaves() const
{
    C_TMain* main = AppMain();
    const C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr;
    return saves ? saves->GetSaveCount() : 0;
}

C_OLKPackageList C_OLKApp::GetPackages()
{
    // The cached list and the refresh time have no lock; keeping to the GUI thread is what
    // protects them.
    TASSERT_GUI_THREAD();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return C_OLKPackageList(m_packages);
    const qint64 now = C_TClock::WallMs();
    // The first call only starts the clock. If it happens at time T, T + 120000 is stored, and the
    // first refresh comes with a call later than T + 180000. After that a refresh needs more than
    // 60000 ms since the last one.
    if (g_appLastCatalogRefresh == 0) g_appLastCatalogRefresh = now + kAppCatalogFirstDelayMs;
    if (now > g_appLastCatalogRefresh + kAppCatalogPeriodMs) {
        // Emptying the cache makes the code at the end of the method rebuild it from the refreshed
        // catalogue.
        m_packages.clear();
        // This has to be taken before ListCatalogs(), since new packages are found by comparing
        // the lists before and after it.
        const QList<s_TCatalogPackage> before = backEnd->GetAllPackages();
        backEnd->ListCatalogs({kAppCatalogName});
        QList<s_TCatalogPackage> added = backEnd->GetAllPackages();
        // Keeps only packages whose key was not there before: with A and B before and B and C
        // after, C remains. A known package with a new description is not counted as added, though
        // the rebuilt list shows its new text.
        added.erase(std::remove_if(added.begin(), added.end(),
                                   [&before](const s_TCatalogPackage& entry) {
                                       return std::any_of(before.begin(), before.end(), [&entry](const s_TCatalogPackage& old) {
                                           return old.IsSamePackage(entry);
                                       });
                                   }),
                    added.end());
        if (!added.isEmpty()) {
            if (C_TMain* main = AppMain()) {
                main->TestUpgradePackagesDesc(added);
                main->SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::TABLE, QString());
            }
        }
        // Set whether or not anything was added, so a refresh that brought nothing also waits a
        // full period before the next.
        g_appLastCatalogRefresh = now;
    }
    // Between refreshes the cached list is reused. While it is empty each call reads the back
    // end's list again, so packages that arrive later are still picked up.
    if (m_packages.isEmpty())
        for (const s_TCatalogPackage& entry : backEnd->GetAllPackages()) m_packages.Append(AppStoredPackage(entry));
    return C_OLKPackageList(m_packages);
}

// Shared by GetRoomsList() and GetMyPrivateRoom(), so either can trigger the refresh of the rooms
// and the fetching of their logos.
QList<C_OLKRoomItem> C_OLKApp::ReadRoomsList() const
{
    TASSERT_GUI_THREAD();
    QList<C_OLKRoomItem> list;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (!backEnd) return list;
    const qint64 now = C_TClock::WallMs();
    // The first call takes the rooms as the back end holds them and starts the period; ListRooms()
    // is first called here more than 300000 ms later.
    if (C_OLKRoomList::GetLastRefresh() == 0) C_OLKRoomList::SetLastRefresh(now);
    if (now > C_OLKRoomList::GetLastRefresh() + kAppRoomsPeriodMs) {
        backEnd->ListRooms();
        C_OLKRoomList::SetLastRefresh(now);
    }
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    for (const s_TRoomInfo& room : backEnd->GetRooms()) {
        const QString key = QStringLiteral("Room#") + room.m_roomId;
        // The logo's hash serves as the cached version, so a logo is fetched only when its hash
        // differs from the stored one.
        if (cache && cache->GetVersion(key) != room.m_logoSha) {
            QByteArray bytes;
            // The size is tested before decoding, so an oversized answer is never decoded. A logo
            // that fails a test is not stored, and the next call fetches it again.
            if (backEnd->GetRoomLogo(room.m_roomId, bytes) == 0 && !bytes.isEmpty() && bytes.size() <= kAppMaxLogoBytes &&
                !QImage::fromData(bytes).isNull())
                cache->Store(key, bytes, room.m_logoSha);
        }
        list.append(C_OLKRoomItem(room, QString()));
    }
    return list;
}

C_OLKRoomList C_OLKApp::GetRoomsList() const
{
    return C_OLKRoomList(ReadRoomsList());
}

C_OLKRoomItem C_OLKApp::GetMyPrivateRoom() const
{
    // The first room of kind 0 that the user owns is taken.
    for (const C_OLKRoomItem& item : ReadRoomsList())
        if (item.GetInfo().m_kind == 0 && item.GetInfo().m_rightRoomOwner) return item;
    s_TRoomInfo none;
    // With no such room the script still gets an item, not nil, and has to recognise it by the id
    // "NULL".
    none.m_roomId = QStringLiteral("NULL");
    return C_OLKRoomItem(none, QString());
}

void C_OLKApp::SetStringConf(const QString& key, const QString& value)
{
    TASSERT_GUI_THREAD();
    // The value is checked along with the key, so a refusal can depend on what is being written.
    if (IsScriptConfRefused(E_TScriptConfUse::kWrite, key, value)) {
        AppScriptError(QStringLiteral("C_OLKApp::SetStringConf() > protected option ") + key);
        return;
    }
    if (C_TMain* main = AppMain()) main->SetConfString(key, value, false);
}

QString C_OLKApp::GetStringConf(const QString& key) const
{
    // A refused read looks to the script like an empty setting; only the log tells the two apart.
    if (IsScriptConfRefused(E_TScriptConfUse::kRead, key)) {
        AppScriptError(QStringLiteral("C_OLKApp::GetStringConf() > protected key ") + key);
        return QString();
    }
    C_TMain* main = AppMain();
    return main ? main->GetConfString(key) : QString();
}

void C_OLKApp::RemoveStringConf(const QString& key)
{
    if (C_TMain* main = AppMain()) main->RemoveConf(key);
}

bool C_OLKApp::StringConfExists(const QString& key) const
{
    C_TMain* main = AppMain();
    return main && main->HasConf(key);
}

void C_OLKApp::SetIntConf(int n, int value)
{
    TASSERT_GUI_THREAD();
    // The number becomes its text key and the value decimal text, so integer writes go through the
    // same refusal check as string writes.
    const QString key = MakeConfKey(n);
    if (IsScriptConfRefused(E_TScriptConfUse::kWrite, key, QString::number(value))) {
        AppScriptError(QStringLiteral("C_OLKApp::SetIntConf() > protected option ") + key);
        return;
    }
    if (C_TMain* main = AppMain()) main->SetConfOption(n, value, false);
}

int C_OLKApp::GetIntConf(int n) const
{
    C_TMain* main = AppMain();
    return main ? int(main->GetConfOption(n)) : 0;
}

void C_OLKApp::RemoveIntConf(int n)
{
    if (C_TMain* main = AppMain()) main->RemoveConfOption(n);
}

bool C_OLKApp::IntConfExists(int n) const
{
    C_TMain* main = AppMain();
    return main && main->HasConfOption(n);
}

void C_OLKApp::ConfSave()
{
    if (C_TMain* main = AppMain()) main->SaveConf();
}

bool C_OLKApp::IsInPackageDev() const
{
    C_TMain* main = AppMain();
    return main && main->IsInPackageDev(AppRunningPackageName());
}

void C_OLKApp::DisableSaveMeeting()
{
    // A one-way switch for scripts: none of the methods registered below passes true here.
    if (C_TMain* main = AppMain()) main->SetSaveMeetingAllowed(false);
}

void C_OLKApp::AllowExportMeeting()
{
    if (C_TMain* main = AppMain()) main->SetExportMeetingAllowed(true);
}

void C_OLKApp::NoQuitPopup()
{
    if (C_TMain* main = AppMain()) main->SetQuitPopup(false);
}

bool C_OLKApp::IsPackageUpdater() const
{
    const C_TNoluBE* backEnd = C_TNoluBE::Get();
    const QString package = GetCurrentPackage();
    // The name must match exactly, upper and lower case included. Without a session package the
    // answer is false.
    return backEnd && !package.isEmpty() && backEnd->GetUpdaterNames().contains(package, Qt::CaseSensitive);
}

bool C_OLKApp::IsExternalGuest() const
{
    C_TMain* main = AppMain();
    return main && main->IsExternalGuest();
}

QString C_OLKApp::GetCurrentPackage() const
{
    const C_TRoom* room = GetRoom();
    return room ? room->GetRoomInfo().m_sessionPackageKey : QString();
}

int C_OLKApp::ShowDialogBox(const QString& title, const QString& text, int buttons, int defaultButton, int icon, int timeout)
{
    TASSERT_GUI_THREAD();
    QMessageBox::StandardButtons shown;
    // Each flag is tested separately, so 12 shows Yes and No. Bits outside these four are ignored.
    for (const int flag : {1, 2, 4, 8})
        if (buttons & flag) shown |= AppButtonOfFlag(flag);
    QWidget* widget = C_TRenderer2DQtSoft::GetInstance();
    // The box reports its result through this local, so its address must not be used after this
    // method returns. The script gets 0 when nothing is written to it.
    int number = 0;
    // The box's icons are 0 to 4; another value would be no enumerator of Qt's.
    const QMessageBox::Icon shownIcon = icon >= QMessageBox::NoIcon && icon <= QMessageBox::Question
                                            ? static_cast<QMessageBox::Icon>(icon)
                                            : QMessageBox::NoIcon;
    // SLOT() turns the slot into text that Qt matches at run time: renaming the slot or changing
    // its parameters on the widget's side would still compile here but no longer connect.
    C_TMessageBoxes::ShowTimedMessageBox(widget, title, text, &number, shown, AppButtonOfFlag(defaultButton), shownIcon,
                                         SLOT(dialogBoxCloseMessageSlot(int, int)), timeout, widget);
    return number;
}

void C_OLKApp::OpenImagesBrowser()
{
    C_TMain* main = AppMain();
    const QString folder = main ? main->GetConfString(QStringLiteral("ImageBankFolder")) : QString();
    C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(folder));
}

void C_OLKApp::ChoosePackage(const QString& package, const QString& argument)
{
    if (C_TMain* main = AppMain()) main->SetMeetingRequest(package, argument);
}

void C_OLKApp::SetRoomCode(const QString& code)
{
    if (C_TMain* main = AppMain()) main->SetRoomCode(code);
}

QString C_OLKApp::GetRoomCode() const
{
    C_TMain* main = AppMain();
    return main ? main->GetRoomCode() : QString();
}

QString C_OLKApp::GetCssDefined(const QString& key) const
{
    C_TMain* main = AppMain();
    return main ? main->GetCssDefined(key) : QString();
}

bool C_OLKApp::LoadProject(int saveId, const QString& creationName, const QString& package)
{
    C_TMain* main = AppMain();
    return main && main->LoadProject(saveId, creationName, package);
}

void C_OLKApp::SetMeetingReportFrontPage(const QString& file)
{
    // Like the report header and the background tile below, the file is taken from the running
    // package's resource folder.
    if (C_TMain* main = AppMain()) main->SetReportFrontPage(AppPackageResource(file));
}

void C_OLKApp::SetMeetingReportHeader(const QString& file)
{
    if (C_TMain* main = AppMain()) main->SetReportHeader(AppPackageResource(file));
}

void C_OLKApp::SetBackgroundTile(const QString& file)
{
    if (C_TMain* main = AppMain()) main->SetBackgroundTile(AppPackageResource(file));
}

void C_OLKApp::SitDown(int table, const QString& setup)
{
    AppReportActivity(E_AppActivity::kSitDown, table, setup, GetCurrentPackage());
}

void C_OLKApp::GetUp(const QString& setup)
{
    const C_TRoom* room = GetRoom();
    const C_OLKUser* me = room ? room->GetMe() : nullptr;
    // The script names no table, so the user's action zone at this moment is reported, or 1
    // without a room or user. A script has to call this before the user's zone changes, or the new
    // zone is reported.
    AppReportActivity(E_AppActivity::kGetUp, me ? me->GetActionZone() : 1, setup, GetCurrentPackage());
}

void C_OLKApp::TableDeploy(int table, const QString& setup)
{
    AppReportActivity(E_AppActivity::kCreate, table, setup, GetCurrentPackage());
}

bool C_OLKApp::IsBOPlugged() const
{
    C_TMain* main = AppMain();
    // Without C_TMain the back end counts as plugged. The stored mode is the opposite of the
    // script's view, so SetBOPlugged() inverts it too.
    return !(main && main->IsUnpluggedMode());
}

bool C_OLKApp::IsLogged() const
{
    const C_TLoginManager* login = C_TLoginManager::GetInstance();
    return login && login->IsLogged();
}

bool C_OLKApp::IsOnline() const
{
    C_TMain* main = AppMain();
    return main && main->IsOnline();
}

void C_OLKApp::SetBOPlugged(bool plugged)
{
    if (C_TMain* main = AppMain()) main->SetUnpluggedMode(!plugged);
}

void C_OLKApp::StartLogin()
{
    if (C_TLoginManager* login = C_TLoginManager::GetInstance()) login->AutoLogin();
}

int C_OLKApp::GetDevMode() const
{
    C_TMain* main = AppMain();
    // Both options must be non-zero; either one alone gives 0.
    return main && main->GetConfOption(TConfOption::DEV_MODE) != 0 && main->GetConfOption(TConfOption::PACKAGE_CUSTOM) != 0 ? 1 : 0;
}

int C_OLKApp::GetUserRights() const
{
    const C_TNoluBE* backEnd = C_TNoluBE::Get();
    return backEnd ? backEnd->GetUserRights() : 0;
}

bool C_OLKApp::IsSpeaking() const
{
    C_TMain* main = AppMain();
    const C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    return audio && audio->IsSpeaking();
}

void C_OLKApp::SetPackageTranslatedName(const QString& package, const QString& name)
{
    if (C_TMain* main = AppMain()) main->SetPackageTranslatedName(package, name);
}

QString C_OLKApp::GetPackageTranslatedName(const QString& package) const
{
    C_TMain* main = AppMain();
    return main ? main->GetPackageTranslatedName(package) : QString();
}

// Finds an item for GetOLKObject(). Id 0, an unknown id, an object of another type and an item
// that is out of the scene all give null, so the script sees the same nil for each.
C_TItem* C_OLKApp::FindTableItem(quint32 id) const
{
    TASSERT_GUI_THREAD();
    if (id == 0) return nullptr;
    C_TMain* main = AppMain();
    C_TItemManager* items = main ? main->GetItemManager() : nullptr;
    C_TItem* item = items ? dynamic_cast<C_TItem*>(items->GetItem(id)) : nullptr;
    return item && !item->IsOutOfScene() ? item : nullptr;
}

C_OLKSettings* C_OLKApp::GetSettings() const
{
    return C_OLKSettings::Shared();
}

// Renders a zone, saves it as a JPEG in the export folder and opens that folder. Returns false
// when there is no display or path manager, when the rendering is empty or when the file cannot be
// written.
bool C_OLKApp::ExportZoneToPixmap(const QString& name, float x, float y, float width, float height, bool watermark)
{
    TASSERT_GUI_THREAD();
    const C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    C_TRendererDisplay* display = view ? view->GetDisplay() : nullptr;
    const C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!display || !paths) return false;
    QImage picture = display->RenderZoneToPixmap(x, y, width, height).toImage();
    if (picture.isNull()) return false;

    const QString folder = paths->GetExportFolder();
    // Saving a QImage does not create folders, so this must come before the save.
    CreatePath(folder);
    // Read once, so that the file name and the banner show the same minute.
    const QDateTime now = AppLocalNow();
    const QString stamp = AppStampText(now);
    // A script's name is only a name: a "/" in it would name folders, ".." leave the day's.
    const QString base = folder + stamp + QStringLiteral(" - ") + SanitizeFileName(name);
    QString path = base + QStringLiteral(".jpg");
    // The stamp stops at minutes, so two exports of the same name within one minute would collide.
    // The second becomes "... (2).jpg", the third "... (3).jpg", and no earlier picture is
    // overwritten.
    for (int copy = 2; QFile::exists(path); ++copy) path = base + QStringLiteral(" (%1).jpg").arg(copy);

    if (watermark) AppDrawBanner(picture, stamp);
    // The format follows from the ".jpg" suffix, and the banner has to be drawn by now to be part
    // of the file.
    if (!picture.save(path)) {
        TLOG_ERROR(QStringLiteral("C_OLKApp::ExportZoneToPixmap() > cannot write ") + path);
        return false;
    }
    C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(folder));
    return true;
}

QString C_OLKApp::GetSystemTime() const
{
    // The hour has no leading zero, so this gives "9:05" and "14:05".
    return AppLocalNow().time().toString(QStringLiteral("h:mm"));
}

int C_OLKApp::CreateJoinDeviceQRCode(const QString& extra, int size)
{
    TASSERT_GUI_THREAD();
    C_TMain* main = AppMain();
    QString link = main ? main->GetSessionUrl() : QString();
    // This also covers a missing C_TMain, which leaves the link empty; that is why main is used
    // below without another test.
    if (link.isEmpty()) return 0;
    if (!extra.isEmpty()) link += QStringLiteral("&luaparam=") + extra;
    // The link is copied before the size is tested, so a call with size 0 returns 0 but still
    // leaves the link on the clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(link);
    // A script's size would otherwise decide how much memory the picture takes.
    if (size <= 0 || size > kAppMaxQrSide) {
        // Sizes 1 to 4096 are accepted. The 0 returned here is the same as for a missing link, so
        // only the log names the cause.
        TLOG_WARNING(QStringLiteral("C_OLKApp::CreateJoinDeviceQRCode() > unusable size ") + QString::number(size));
        return 0;
    }
    C_TResourceManager* resources = main->GetResourceManager();
    return resources ? int(resources->CreateQRCodeResource(link, size)) : 0;
}

void C_OLKApp::ExportRoom(const QString& title, const QString& name)
{
    if (C_TMain* main = AppMain()) main->SetPermanentExportNames(title, name);
}

void C_OLKApp::SetVisioMode()
{
    if (C_TMain* main = AppMain()) main->SetVisioMode();
}

bool C_OLKApp::IsVisioDevice() const
{
    C_TMain* main = AppMain();
    return main && main->IsVisioDevice();
}

void C_OLKApp::RegisterScriptClass()
{
    // The quoted names are what scripts call, so changing one breaks the scripts that use it.
    // GetOLKObject is bound through a call object, not a method, because it works on the Lua stack
    // to choose the class its result is shown as. ReadRoomsList() and FindTableItem() are left
    // out: they serve the C++ side only.
    OLK::Class<C_OLKApp, OLK::Instance::NoCopy>("App")
        .constructor()
        .set("SetRenderer", &C_OLKApp::SetRenderer)
        .set("GetRenderer", &C_OLKApp::GetRenderer)
        .set("GetRoom", &C_OLKApp::GetRoom)
        .set("GetNbSaves", &C_OLKApp::GetNbSaves)
        .set("GetPackages", &C_OLKApp::GetPackages)
        .set("GetRoomsList", &C_OLKApp::GetRoomsList)
        .set("GetMyPrivateRoom", &C_OLKApp::GetMyPrivateRoom)
        .set("SetStringConf", &C_OLKApp::SetStringConf)
        .set("GetStringConf", &C_OLKApp::GetStringConf)
        .set("RemoveStringConf", &C_OLKApp::RemoveStringConf)
        .set("StringConfExists", &C_OLKApp::StringConfExists)
        .set("SetIntConf", &C_OLKApp::SetIntConf)
        .set("GetIntConf", &C_OLKApp::GetIntConf)
        .set("RemoveIntConf", &C_OLKApp::RemoveIntConf)
        .set("IntConfExists", &C_OLKApp::IntConfExists)
        .set("ConfSave", &C_OLKApp::ConfSave)
        .set("IsInPackageDev", &C_OLKApp::IsInPackageDev)
        .set("SetSettings", &C_OLKApp::SetSettings)
        .set("DisableSaveMeeting", &C_OLKApp::DisableSaveMeeting)
        .set("AllowExportMeeting", &C_OLKApp::AllowExportMeeting)
        .set("NoQuitPopup", &C_OLKApp::NoQuitPopup)
        .set("IsPackageUpdater", &C_OLKApp::IsPackageUpdater)
        .set("IsExternalGuest", &C_OLKApp::IsExternalGuest)
        .set("GetCurrentPackage", &C_OLKApp::GetCurrentPackage)
        .set("ShowDialogBox", &C_OLKApp::ShowDialogBox)
        .set("OpenImagesBrowser", &C_OLKApp::OpenImagesBrowser)
        .set("OpenSSoPage", &C_OLKApp::OpenSSoPage)
        .set("ChoosePackage", &C_OLKApp::ChoosePackage)
        .set("SetRoomCode", &C_OLKApp::SetRoomCode)
        .set("GetRoomCode", &C_OLKApp::GetRoomCode)
        .set("GetCssDefined", &C_OLKApp::GetCssDefined)
        .set("LoadProject", &C_OLKApp::LoadProject)
        .set("SetMeetingReportFrontPage", &C_OLKApp::SetMeetingReportFrontPage)
        .set("SetMeetingReportHeader", &C_OLKApp::SetMeetingReportHeader)
        .set("SetBackgroundTile", &C_OLKApp::SetBackgroundTile)
        .set("SitDown", &C_OLKApp::SitDown)
        .set("GetUp", &C_OLKApp::GetUp)
        .set("TableDeploy", &C_OLKApp::TableDeploy)
        .set("IsBOPlugged", &C_OLKApp::IsBOPlugged)
        .set("IsLogged", &C_OLKApp::IsLogged)
        .set("IsOnline", &C_OLKApp::IsOnline)
        .set("SetBOPlugged", &C_OLKApp::SetBOPlugged)
        .set("StartLogin", &C_OLKApp::StartLogin)
        .set("GetDevMode", &C_OLKApp::GetDevMode)
        .set("GetUserRights", &C_OLKApp::GetUserRights)
        .set("IsSpeaking", &C_OLKApp::IsSpeaking)
        .set("SetPackageTranslatedName", &C_OLKApp::SetPackageTranslatedName)
        .set("GetPackageTranslatedName", &C_OLKApp::GetPackageTranslatedName)
        .set("GetOLKObject", OLK::New<FC_GetOLKObject>())
        .set("GetSettings", &C_OLKApp::GetSettings)
        .set("ExportZoneToPixmap", &C_OLKApp::ExportZoneToPixmap)
        .set("GetSystemTime", &C_OLKApp::GetSystemTime)
        .set("FlashWebcamClose", &C_OLKApp::FlashWebcamClose)
        .set("CreateJoinDeviceQRCode", &C_OLKApp::CreateJoinDeviceQRCode)
        .set("ExportRoom", &C_OLKApp::ExportRoom)
        .set("SetVisioMode", &C_OLKApp::SetVisioMode)
        .set("IsVisioDevice", &C_OLKApp::IsVisioDevice);
}
