#pragma once
#include "c_tmutexlocker.h"
#include "c_tconffile.h"
#include "c_tpendinglogmap.h"
#include "c_tsingleton.h"
#include "s_tmainconfig.h"
#include "s_troominfo.h"
#include "s_tsessionlifecycle.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class C_TAppInterface;
class C_TAudioManager;
class C_TAutoSave;
class C_TBandwidthStatusManager;
class C_TBitmapStreamManager;
class C_TChatManager;
class C_TContactManager;
class C_TCustoResMgr;
class C_TDevTools;
class C_TDropfile;
class C_TEventManager;
class C_TExternalHttp;
class C_TItemManager;
class C_TNetworkManager;
class C_TNetworkState;
class C_TProxyManager;
class C_TResourceManager;
class C_TRoom;
class C_TRoomConnector;
class C_TSaveAndExport;
class C_TSaveManager;
class C_TTableChatManager;
class C_TThemesManager;
class C_TVideoManager;
struct s_TCatalogPackage;
class I_TAdminGUI;
class I_TVideoRender;
class QPixmap;
class QWidget;

// "#" + n + "#": the key of numbered option n.
QString MakeConfKey(int n);
// The keys mirrored into the machine-wide configuration.
bool IsCommonConfKey(const QString& key);
// The option's name for the start-up log, "!Error_Unknwon_Key!" for numbers without one.
QString GetConfOptionName(int n);
// Whether a script is refused this use of the client configuration (the script globals and
// the application classes ask before they touch it). A write is refused when it would turn on
// DEV_MODE, THEME_CUSTOM or PACKAGE_CUSTOM under any key start-up reads as that option: those
// are rights the back end grants at sign-in, and they open the system libraries to the next
// package. A read is refused for a stored password. The value is what a write stores.
enum class E_TScriptConfUse { kRead, kWrite };
bool IsScriptConfRefused(E_TScriptConfUse use, const QString& key, const QString& value = QString());
// Milliseconds since the controller was first constructed.
qint64 GetUptimeMs();

// The application controller: owns or creates every manager of the core, holds the state
// the update step works on, and is the facade through which the GUI, the scripts and the
// managers reach each other. One object for the whole process, never deleted.
class C_TMain
{
public:
    Q_DISABLE_COPY(C_TMain)
    // Periods and countdowns of the update step.
    static constexpr S_TMainConfig kConfig{};
    // Real-time limits of the upgrade's downloads.
    struct S_TUpgradeLimits
    {
        int m_downloadTimeoutMs = 3000000;  // a description or an installer: a whole installer on a slow line
    };
    S_TUpgradeLimits GetUpgradeLimits() const { return m_upgradeLimits; }
    // Before the downloads it limits start (the GUI thread's).
    void SetUpgradeLimits(const S_TUpgradeLimits& limits) { m_upgradeLimits = limits; }

    static C_TMain* Create();
    static C_TMain* Get();
    // Ends the controller without ending the process: its managers go as DeleteComponents
    // deletes them, with those the program keeps to its end, but the process's log stays open,
    // nothing is saved and nothing restarts. The next Create makes a fresh one. GUI thread,
    // with no join running.
    static void Destroy();

    virtual ~C_TMain();
    // Closes every room-server channel; always true.
    virtual bool DisconnectAll();

    // ---- creation, start and shutdown --------------------------------------------------
    void Init();
    void SetupMainWindow(QWidget* mainWindow);
    // The start state handed over by main: stores it, starts the elapsed-time clock, marks
    // the controller started and sends the settings to the GUI.
    void AttachGUI(I_TAdminGUI* gui, QWidget* splash = nullptr, bool showMainWindow = true,
                   bool maximise = false, bool notRestarted = true);
    I_TAdminGUI* GetGUI() const { return m_gui; }
    // The window going: the controller forgets it (and the splash handed over with it), so
    // nothing later reaches freed memory. Another window than the attached one changes nothing.
    void DetachGUI(const I_TAdminGUI* gui);
    void Start();
    void Update();
    void Stop();
    void DeleteComponents();
    // Runs in DeleteComponents once the log is shut, before a restart starts the new process
    // (main closes the hand-over server there). Null removes it.
    static void SetBeforeRestartHook(std::function<void()> hook);
    void Exit();
    // The next update step stops the controller; an HTTP wait running now ends at once.
    void RequestStop();
    bool IsStopRequested() const { return m_stopRequested; }
    bool IsStopped() const { return m_stopped; }
    bool AreComponentsDeleted() const { return m_componentsDeleted; }
    bool IsStarted() const { return m_started; }
    void SetRestartAfterExit(bool restart) { m_restartAfterExit = restart; }
    bool GetRestartAfterExit() const { return m_restartAfterExit; }
    void TryToQuit();
    void SetScriptPause(bool paused);
    bool AreScriptsPaused() const { return m_scriptsPaused; }
    void SetUnpluggedMode(bool on);
    bool IsUnpluggedMode() const { return m_unpluggedMode; }
    void ForceNewRender();
    void MarkRendererDirty();
    // Zero-time try-lock; false (with a WARNING) when the mutex is held. Only a caller that
    // got it calls UnlockMainMutex.
    bool TryLockMainMutex();
    void UnlockMainMutex();
    void ShowMainWindow();
    void HideSplash();
    int GetSessionStatus();
    QString GetPackageVersionText() const { return m_packageVersionText; }
    QString GetLibrariesVersionText() const { return m_librariesVersionText; }
    // "<name> v<version>", message 82 to the window, and the back end told (when allowed).
    void SetPackageVersion(const QString& name, const QString& version);
    // "TLibraries v<version>", message 82, and the back end told of a version it has not
    // heard yet (when allowed).
    void SetLibrariesVersion(const QString& version);
    QString GetLastReportedLibrariesVersion() const { return m_lastReportedLibrariesVersion; }
    // The text the next package's TInitLocal receives.
    // The meeting request's companion text: what the next package's TInitLocal receives.
    QString GetPackageStartText() const { return m_meetingRequestText; }
    void SetPackageStartText(const QString& text) { m_meetingRequestText = text; }
    void LogHighMemoryMode();
    // Too many textures are loaded: hidden full pictures then free their resource's texture.
    // Set by the image provider's memory check, which also logs it.
    bool IsHighMemoryMode() const { return m_highMemoryMode; }
    void SetHighMemoryMode(bool on) { m_highMemoryMode = on; }
    void ExitApplication(int code);
    bool IsOnline() const;
    quint64 GetTextureMemoryBudget() const { return m_textureMemoryBudget; }

    // ---- GUI commands and the pending back-end log map ---------------------------------
    void QueueGUICommand(const QByteArray& command);
    void ManageGUICommands();
    int GetQueuedGUICommandCount() const { return m_guiCommands.size(); }
    // The commands waiting for the next step, oldest first (read-only).
    const QList<QByteArray>& GetQueuedGUICommands() const { return m_guiCommands; }
    // For any thread: stored only when the map's lock is free at once, else dropped (false).
    bool SetPendingLog(const QString& key, const QString& value);
    QMap<QString, QString> GetPendingLogs();
    // Sends the pending entries to the back end's event log in ascending key order. The map
    // is taken out under its lock and sent after releasing it: sending turns the event loop
    // and logs, and a writer reached from there must not find the lock held.
    void FlushPendingLogs();

    // ---- core-to-GUI messages; lost while no window is attached ------------------------
    void SendToGUI(qint32 code, qint64 value, const QString& text);
    void SendToGUIAsynch(qint32 code, const QString& text);
    void SaveScreenshotToGUI(qint32 action, const QPixmap& pixmap);
    // Join progress: one message 44 per percent from the last value up to percent - 1.
    void SetProgress(int percent);
    int GetProgress() const { return m_progress; }
    // The join's new attempt: the stored value back to 0, nothing sent.
    void ResetProgress() { m_progress = 0; }
    void SetMaintenanceMode(bool on);
    bool IsInMaintenance() const { return m_maintenance; }
    qint32 GetMaintenanceCountdown() const { return m_maintenanceCountdown; }
    qint32 GetUpgradeCheckCountdown() const { return m_upgradeCheckCountdown; }

    // ---- values handed over from the command line or a second start --------------------
    void SetLinkToJoin(const QString& link, const QString& password);
    void SetPrivatePackage(const QString& name);
    // A project descriptor (".nlso") to open: kept pending and written to "toLoad.lock".
    void SetArgsSaveToLoad(const QString& path);
    void LogUI(const QString& text);
    // The back-end client keeps the token; without it (shut down) the token is dropped.
    void SetAuthToken(const QString& token);
    QString GetPendingLink() const { return m_pendingLink; }
    QString GetJoinPassword() const { return m_joinPassword; }
    QString GetPendingJoinCode() const { return m_pendingJoinCode; }
    void SetPendingJoinCode(const QString& code) { m_pendingJoinCode = code; }
    QString GetMeetingRequestPackage() const { return m_meetingRequestPackage; }
    QString GetMeetingRequestText() const { return m_meetingRequestText; }
    void SetMeetingRequestText(const QString& text) { m_meetingRequestText = text; }
    QString GetPendingProjectPath() const { return m_pendingProjectPath; }

    // ---- option store ------------------------------------------------------------------
    // Reads, removals, saves and the writes of keys without side effects may come from any
    // thread; the side effects run on the GUI thread only (checked).
    // Option n read as an unsigned number; 0 when absent or not a number.
    quint32 GetConfOption(int n);
    // GUI thread: stores the option and applies it (audio, video, GUI scale, message 71).
    void SetConfOption(int n, int value, bool save = false);
    // "" when absent; the key is not added.
    QString GetConfString(const QString& key);
    // Stores the text and runs the side effects of named keys ("Language", "Video_Type<n>":
    // GUI thread); common keys go to both files.
    void SetConfString(const QString& key, const QString& value, bool save = false);
    bool HasConf(const QString& key);
    bool HasConfOption(int n);
    void RemoveConf(const QString& key);
    // The named keys of the client configuration, in file order.
    QStringList GetConfKeys();
    void RemoveConfOption(int n);
    void SaveConf();
    void SetDefaultConf();
    // The two files; callers outside the store's own code hold no reference across a write.
    C_TConfFile& GetClientConf() { return m_clientConf; }
    C_TConfFile& GetCommonConf() { return m_commonConf; }
    void ResetConfIfRequested();
    void InitConf();
    void LoadCommonConf();
    void MigrateConf();
    void CleanCacheFolders();
    void OverwriteConfNetwork();
    void OverwriteConfApplication();
    void AddProxyConf(const QHash<QString, QString>& hash, const QString& prefix);
    void ReapplyCustomConf();
    void SetUseCommonConf(bool on);
    void ResetPopupsDisplay();
    void SendConfToGUI();
    bool CanSaveTableResources();
    void SetPermanentExportNames(const QString& title, const QString& name);
    bool GetProxyFlag() const { return m_proxyFlag; }

    // ---- accessors -----------------------------------------------------------------------
    C_TRoom* GetRoom() const { return m_room; }
    C_TSaveManager* GetSaveManager() const { return m_saveManager; }
    C_TEventManager* GetEventManager() const { return m_eventManager; }
    C_TAudioManager* GetAudioManager() const { return m_audioManager; }
    void SetAudioManager(C_TAudioManager* manager) { m_audioManager = manager; }
    C_TVideoManager* GetVideoManager() const { return m_videoManager; }
    C_TBitmapStreamManager* GetBitmapStreamManager() const { return m_bitmapStreamManager; }
    C_TCustoResMgr* GetCustoManager() const { return m_custoManager; }
    C_TThemesManager* GetThemesManager() const { return m_themesManager; }
    C_TNetworkManager* GetNetworkManager() const { return m_networkManager; }
    C_TNetworkState* GetNetworkState() const { return m_networkState; }
    C_TProxyManager* GetProxyManager() const { return m_proxyManager; }
    C_TContactManager* GetContactManager() const { return m_contactManager; }
    C_TChatManager* GetChatManager() const { return m_chatManager; }
    C_TTableChatManager* GetTableChatManager() const { return m_tableChatManager; }
    C_TDropfile* GetDropManager() const { return m_dropManager; }
    C_TSaveAndExport* GetSaveAndExport() const { return m_saveAndExport; }
    C_TAppInterface* GetAppInterface() const { return m_appInterface; }
    C_TDevTools* GetDevTools() const { return m_devTools; }
    C_TExternalHttp* GetExternalHttp() const { return m_externalHttp; }
    C_TItemManager* GetItemManager() const { return m_itemManager; }
    C_TResourceManager* GetResourceManager() const { return m_resourceManager; }
    // The picture the exports tile behind a table: empty by default, then the custom
    // "tile.jpg" or "hometile.jpg" is used. Set by the scripts' application object.
    void SetBackgroundTile(const QString& path) { m_backgroundTile = path; }
    const QString& GetBackgroundTile() const { return m_backgroundTile; }
    // Nothing in the system sets it.
    bool IsKioskMode() const { return false; }
    // Developer mode with package editing on, name the configured "CurrentPackagECustom",
    // and a current room of kind 0: the package runs from the developer folder.
    bool IsInPackageDev(const QString& name);

    // ---- state the scripts' application object reads and writes ----------------------
    // A code the scripts keep for the room; outlives Reset.
    void SetRoomCode(const QString& code) { m_roomCode = code; }
    QString GetRoomCode() const { return m_roomCode; }
    void SetPackageTranslatedName(const QString& package, const QString& name) { m_packageTranslatedNames[package] = name; }
    // Empty for a package without one (which the lookup then holds with an empty name).
    QString GetPackageTranslatedName(const QString& package) { return m_packageTranslatedNames[package]; }
    // The current theme's style-sheet defines, keys with their "@" delimiters; replaced by the
    // window when it loads a theme.
    void SetCssDefines(const QMap<QString, QString>& defines) { m_cssDefines = defines; }
    QString GetCssDefined(const QString& key) const { return m_cssDefines.value(key); }
    void SetSaveMeetingAllowed(bool on) { m_lifecycle.m_saveMeetingAllowed = on; }
    bool IsSaveMeetingAllowed() const { return m_lifecycle.m_saveMeetingAllowed; }
    void SetExportMeetingAllowed(bool on) { m_lifecycle.m_exportMeetingAllowed = on; }
    bool IsExportMeetingAllowed() const { return m_lifecycle.m_exportMeetingAllowed; }
    void SetQuitPopup(bool on) { m_lifecycle.m_quitPopup = on; }
    bool HasQuitPopup() const { return m_lifecycle.m_quitPopup; }
    void SetReportFrontPage(const QString& path) { m_lifecycle.m_reportFrontPage = path; }
    QString GetReportFrontPage() const { return m_lifecycle.m_reportFrontPage; }
    void SetReportHeader(const QString& path) { m_lifecycle.m_reportHeader = path; }
    QString GetReportHeader() const { return m_lifecycle.m_reportHeader; }
    // A video-conference device in visio mode; nothing makes the core such a device yet.
    bool IsVisioDevice() const { return m_lifecycle.m_visioDevice && m_visioMode; }

    // ---- session lifecycle state read and written by the update step --------------------
    bool IsInTable() const { return m_inTable; }
    // A guest from outside the deployment: nothing sets it yet.
    bool IsExternalGuest() const { return m_externalGuest; }
    void SetInTable(bool inTable) { m_inTable = inTable; }
    // The join enters the meeting: two state values cleared, the controller reset when the
    // home package runs, and the in-a-meeting flag (m_inTable) set.
    void SetInAMeeting();
    // The flag SetInAMeeting sets and Reset clears.
    bool IsInAMeeting() const { return m_inTable; }
    // Device credentials were found at start.
    bool IsDeviceBoxMode() const { return m_deviceBoxMode; }
    // InitAdmin found or made the crash-dump key: this user may write the machine's hive.
    bool IsCrashDumpSettingOn() const { return m_crashDumpSetting; }
    // "Qellan://?deviceowner=<key>&sessionkey=<key>" of the joined session; set by the join.
    QString GetSessionUrl() const { return m_sessionUrl; }
    void SetSessionUrl(const QString& url) { m_sessionUrl = url; }
    // The focus value the join hands to the window's AskShowFocusUI.
    bool GetMaximise() const { return m_maximise; }
    // Milliseconds between the starts of the two latest update steps; 0 until the second.
    qint32 GetStepDuration() const { return m_stepDuration; }
    // The workbook the user chose in the file dialog scripts open; empty until one is.
    QString GetChosenExcelFile() const { return m_chosenExcelFile; }
    void SetChosenExcelFile(const QString& path) { m_chosenExcelFile = path; }
    bool IsTableRunning() const { return m_tableRunning; }
    void SetTableRunning(bool running) { m_tableRunning = running; }
    bool IsOnlineStarted() const { return m_onlineStarted; }
    int GetPendingEndReason() const { return m_pendingEndReason; }
    void SetPendingEndReason(int reason) { m_pendingEndReason = reason; }
    bool IsEndPending() const { return m_endPending; }
    void SetEndPending(bool pending) { m_endPending = pending; }
    bool IsTableEnded() const { return m_tableEnded; }
    void SetTableEnded(bool ended) { m_tableEnded = ended; }
    qint64 GetDisconnectionTime() const { return m_disconnectionTime; }
    void SetDisconnectionTime(qint64 ms) { m_disconnectionTime = ms; }
    qint64 GetLast40msMark() const { return m_last40msMark; }
    bool IsRendererReady() const { return m_rendererReady; }
    void SetRendererReady(bool ready) { m_rendererReady = ready; }
    void SetPendingProjectId(int id) { m_pendingProjectId = id; }
    int GetPendingProjectId() const { return m_pendingProjectId; }
    QString GetOwnContactRoomId() const { return m_ownContactRoomId; }
    void SetOwnContactRoomId(const QString& id) { m_ownContactRoomId = id; }
    bool IsContactServerJoined() const { return m_contactServerJoined; }
    void SetContactServerJoined(bool joined) { m_contactServerJoined = joined; }
    bool GetGraceFlag() const { return m_graceFlag; }
    void SetGraceFlag(bool grace) { m_graceFlag = grace; }
    void SetAutoSave(C_TAutoSave* worker) { m_autoSave = worker; }
    C_TAutoSave* GetAutoSave() const { return m_autoSave; }

    // ---- session lifecycle (c_tmain_session.cpp) ---------------------------------------
    // The two halves of a table's start, in any order; the second one starts the table.
    void SetSessionReady();
    void SetRoomReady();
    void StartTable();
    // A table end for the next update step; reason 4 not immediate only starts the grace.
    void RequestEndTable(int reason, bool immediate);
    void EndTable(bool ask);
    // Back to the idle state after a table (or a failed join).
    void Reset();
    bool LoadPackage(const QString& name);
    void LoadMainPackage();
    bool IsMainPackageLoaded();
    void ProcessPendingJoins();
    void SetRoomToJoin(const s_TRoomInfo& room, const QString& package, const QString& password);
    void RejoinRoom(const QString& roomReference);
    void CreateAMeeting(const QString& package);
    // The meeting code of the user's own meeting for the package, created when none exists;
    // empty when the creation fails.
    QString CreateMyPrivateRoom(const QString& packageKey);
    QString GetMyMeetingRoomId();
    void LoginOK();
    void Logout(bool keepCredentials);
    void JoinMyContactServer(bool retry);
    // The online start: the sign-in from stored credentials, then online-started.
    void StartOnline();
    C_TRoomConnector* GetRoomConnector() const { return m_roomConnector; }
    // A reconnection asked for while a join ran, waiting for the next pass.
    bool IsRejoinPending() const { return m_rejoinPending; }
    const s_TRoomInfo& GetRoomToJoin() const { return m_roomToJoin; }
    QString GetRoomToJoinPackage() const { return m_roomToJoinPackage; }
    const s_TRoomInfo& GetOwnRoom() const { return m_ownRoom; }
    bool IsTableShown() const { return m_tableShown; }
    bool IsRoomReady() const { return m_roomReady; }
    bool IsSessionReadyRequested() const { return m_sessionReadyRequest; }
    bool IsSessionReady() const { return m_sessionReady; }
    bool IsPackageLoaded() const { return m_packageLoaded; }
    int GetEndDetail() const { return m_endDetail; }
    int GetMeetingReconnectCount() const { return m_meetingReconnectCount; }
    bool IsLoggedOut() const { return m_loggedOut; }
    qint64 GetContactRetryCountdown() const { return m_contactRetryCountdown; }
    qint64 GetContactFailedAttempts() const { return m_contactFailedAttempts; }
    QString GetExportPath() const { return m_exportPath; }

    // ---- save and load facade (c_tmain_save.cpp) ----------------------------------------
    // Writes the current table into the current save's folder: items, resources, view and
    // the room chat. True when the items, the resources and (when there is one) the chat
    // were written; the view's result does not count.
    bool SaveTable();
    // The session report and the permanent-room report into the export folder, which is
    // then opened; the report's result.
    bool ExportTable(const QString& folder);
    // A known project becomes the pending load of the update step; an unknown id with a
    // creation name becomes a new project of that package.
    bool LoadProject(int projectId, const QString& creationName, const QString& package);
    // The update step's load of the pending project, falling back on its backups.
    bool InternalLoadProject(int projectId);
    // Opens the save named by "toLoad.lock" (or the pending one) when no table runs; the
    // window's home page asks it. Always answers the empty text.
    QString CheckSaveToLoad();
    // The meeting the next pending join opens, and message 17 (5).
    void SetMeetingRequest(const QString& package, const QString& text);
    // A new autosave worker, not started; an earlier one is stopped and deleted.
    void StartAutosave();

    // ---- diagnostics and device settings (c_tmain_diagnostics.cpp) ----------------------
    // The log archive to the back end: manual (command 22, message 22 with the result, the
    // folder shown on failure) or automatic (after a table; skipped for a developer's own
    // package). Only with full network access.
    void SendLog(const QString& comment, bool automatic);
    // The dump an earlier run left in "Crash/": deleted, asked about (message 61) or sent
    // with the logs. False when a dump was found and could not be sent; it stays for the
    // next check.
    bool TestCrash(bool send, bool remove);
    // The crash-dump key of the machine's hive, found or made; sets the crash-dump setting.
    void InitAdmin();
    // main, after Init: the crash writer, when the setting is on, into the key's DumpFolder.
    bool InstallCrashWriter();
    // The device credentials of the user's hive, the password recovered, into the option
    // store; sets device-box mode.
    void InitBox();
    // The factor of the size kind for the main window's screen, into "GuiScale" for the
    // next start. Nothing without a GUI.
    void SetGuiScale(int scale);

    // ---- media controls (c_tmain_media.cpp) ---------------------------------------------
    // The video renders by user slot, the own render, the own preview render and the preview
    // render with its slot; none owned. A render that goes away removes itself. Registering
    // shows the user's cached webcam picture in the render; every change rebinds the video
    // manager's devices and decoders to the renders.
    void SetVideoRender(int userSlot, I_TVideoRender* render);
    void SetMyVideoRender(I_TVideoRender* render);
    void RemoveVideoRender(I_TVideoRender* render);
    I_TVideoRender* GetVideoRender(int userSlot) const { return m_videoRenders.value(userSlot, nullptr); }
    I_TVideoRender* GetMyVideoRender() const { return m_ownVideoRender; }
    I_TVideoRender* GetPreviewRender(int userSlot) const;
    // A snapshot of the own render, or of the own preview render when there is none.
    void ForwardSnapshot();
    // Microphone and speaker muted as the options say in a table, both muted outside.
    void UpdateAudioMute(bool inTable);
    // Starts (a negative size: the device's own) or stops the webcam; held off while the
    // bandwidth manager stops webcams.
    void EnableWebcam(bool on, int resourceId, int width, int height);
    // The screen share's state; with notify, a stop (0) or a failure (< 0) tells the scripts.
    void SetScreenShare(int state, bool notify);
    // The session switches to the video-conference mode: microphone, speaker and webcam on.
    void SetVisioMode();
    bool IsVisioMode() const { return m_visioMode; }

    // ---- customisation bundles (c_tmain_custo.cpp) --------------------------------------
    // Developer mode: the interface trees of the registered bundles and, for a signed-in
    // user, the package being edited (fetched first) are copied into CUSTOM_DEV_PATH; files
    // already there are kept. fromJoin: called by a join, which shows its own page.
    void ExtractCusto(bool fromJoin);
    // The edited interface (or else package) built into a bundle with a raised build number
    // and, once the user says Yes, uploaded as the new version; message 46 tells the result.
    void BuildCusto();

    // ---- package and application upgrade (c_tmain_upgrade.cpp) -------------------------
    // Asks the back end about the application's version: a banned version exits, an outdated
    // one starts the upgrade installer where one can run. True when the application must not
    // go on (an installer was started, or an upgrade is required and automatic upgrades are
    // off).
    bool TestUpgradeApplication();
    // The newest script-library bundle from the back end in place of the installed one; true
    // when it was replaced.
    bool UpdateCustoPackage();
    // The newest bundle of the package from the back end in place of the installed one. False
    // only when the key is refused or a newer bundle came and could not be installed; updated
    // is set to true when the bundle was replaced and left alone otherwise.
    bool UpdatePackage(const QString& key, bool* updated);
    // The description bundles of the catalogue records whose offered version is newer than
    // the installed one, each with its copy under the "Main" package folder's "DESC/<key>/".
    void TestUpgradePackagesDesc(const QList<s_TCatalogPackage>& packages);
    // Messages 43 (the attempt count and the ratio received) and 45 (shown, the ratio sent).
    void SetDownloadProgress(double ratio, int count);
    void SetUploadProgress(bool shown, double ratio);
    // A check of this run answered that the application must not go on.
    bool IsUpgradeStopping() const { return m_upgradeStopping; }
    bool IsUpgradeChecked() const { return m_upgradeChecked; }

    // ---- installed bundles (c_tmain_bundles.cpp) ----------------------------------------
    // The package bundles of "Packages/" in the user data folder (descriptions aside): Delete
    // removes those not registered, Unload releases and removes them all; in package
    // development (options 18 and 34) both keep the files.
    void DeletePackageFiles();
    void UnloadPackageFiles();
    // Removes the installed bundles and the cache, then restarts through the window.
    void ClearCache();
    // Bundle installs of the program entry (c_tmain_bundles.cpp), from the program folder
    // into the common-folder override or else the per-user data folder, before the controller
    // exists. InstallResourceFile puts the shipped file in place when its version is above the
    // installed one's (or none is installed), registered when keepRegistered, and records the
    // version kept in the bundle version table.
    static void InstallResourceFile(const QString& file, const QString& versionResource, bool keepRegistered);
    static void InstallPackages();
    static void InstallThemes();
    static void InstallLanguages();
    // The bundle version table, by relative path: "v <major>.<minor>.<build> (<size> Bytes)".
    static QList<QPair<QString, QString>> GetBundleVersions();
    // Where the shipped bundles are looked for: another folder than the executable's, or
    // empty for the executable's. The GUI thread's, before the installers run.
    static void SetProgramFolder(const QString& folder);

private:
    // The executable's folder unless SetProgramFolder named another, with "/": where the
    // shipped bundles are.
    static QString ProgramFolder();
    // Where the installers put the bundles, with "/".
    static QString InstallTargetFolder();
    // Options 18 and 34 both on: the package under development keeps its files.
    bool IsEditingPackage();
    friend class C_TSingleton<C_TMain>;
    // Tests set the texture-memory budget that start-up derives from the machine.
    friend class C_TMainMemoryProbe;
    // Tests set the session flags that nothing in the program sets yet.
    friend class C_TMainSessionProbe;
    // Tests run without the video manager or the bitmap-stream manager.
    friend class C_TMainMediaProbe;

    C_TMain();

    // Pieces of the update step (c_tmain.cpp). The branches return false when the step ends
    // without the main mutex; otherwise they return holding it.
    qint64 ElapsedMs() const;
    bool UpdateOnline(bool sendStep);
    void UpdateOnlineUnderMutex(bool sendStep);
    bool UpdateOffline(bool sendStep);
    void WatchContactConnection();
    void HandOverSaveData();
    void Repaint(qint64 now);

    // Session lifecycle internals (c_tmain_session.cpp).
    void UpdateRatingState();
    // One attempt at the own contact server; true when this call has nothing more to do.
    bool TryJoinMyContactServer(int& result);
    // The new connector becomes the controller's; the previous one is deleted through the
    // event loop, and never while a JoinTheRoom of its own is still running.
    void ReplaceRoomConnector(C_TRoomConnector* connector);
    bool RunJoin(C_TRoomConnector* connector, const QString& argument);
    void DeleteRetiredConnectors();
    // The managers' deletion, in DeleteComponents' order.
    void DeleteManagers();

    // Option store internals (the store's own file).
    void ApplyOptionEffects(int& n, int value);

    // GUI command internals (the dispatcher's own file): runs one command taken off the queue.
    void ExecuteGUICommand(const QByteArray& command);

    // ---- members (declaration order of the controller's table) ------------------------
    I_TVideoRender* m_ownVideoRender = nullptr;          // not owned
    QMap<int, I_TVideoRender*> m_videoRenders;           // by user slot, not owned
    I_TVideoRender* m_ownPreviewRender = nullptr;        // not owned
    I_TVideoRender* m_previewVideoRender = nullptr;      // not owned
    quint8 m_previewSlot = 0;                            // the user slot of m_previewVideoRender
    bool m_visioMode = false;                            // the session is in video-conference mode
    C_TDevTools* m_devTools = nullptr;
    I_TAdminGUI* m_gui = nullptr;  // not owned; null until the window exists
    QWidget* m_splash = nullptr;   // not owned
    bool m_showMainWindow = false;
    bool m_maximise = false;
    QString m_ownContactRoomId;
    QString m_backgroundTile;
    QString m_sessionText;
    QString m_meetingRequestPackage;
    QString m_meetingRequestText;
    QString m_pendingProjectPath;
    s_TRoomInfo m_ownRoom;
    int m_pendingSaveId = 0;
    C_TTableChatManager* m_tableChatManager = nullptr;
    C_TSaveManager* m_saveManager = nullptr;
    C_TDropfile* m_dropManager = nullptr;
    C_TAudioManager* m_audioManager = nullptr;
    C_TVideoManager* m_videoManager = nullptr;
    C_TBitmapStreamManager* m_bitmapStreamManager = nullptr;
    C_TNetworkManager* m_networkManager = nullptr;
    C_TNetworkState* m_networkState = nullptr;
    C_TEventManager* m_eventManager = nullptr;
    C_TChatManager* m_chatManager = nullptr;
    C_TCustoResMgr* m_custoManager = nullptr;
    C_TAutoSave* m_autoSave = nullptr;
    C_TSaveAndExport* m_saveAndExport = nullptr;
    C_TItemManager* m_itemManager = nullptr;
    C_TResourceManager* m_resourceManager = nullptr;
    C_TThemesManager* m_themesManager = nullptr;
    C_TRoom* m_room = nullptr;
    C_TProxyManager* m_proxyManager = nullptr;
    C_TBandwidthStatusManager* m_bandwidthStatusManager = nullptr;
    C_TExternalHttp* m_externalHttp = nullptr;
    C_TAppInterface* m_appInterface = nullptr;
    int m_meetingReconnectCount = 0;
    bool m_started = false;
    bool m_restartAfterExit = false;
    bool m_rendererReady = false;
    S_TSessionLifecycle m_lifecycle;  // flags and texts of the table lifecycle
    qint64 m_last40msMark = 0;      // ms of the elapsed-time clock
    qint64 m_lastStepTime = 0;      // ms of the elapsed-time clock
    qint64 m_lastFullRepaint = 0;   // ms of the elapsed-time clock
    qint64 m_disconnectionTime = 0; // ms of the elapsed-time clock
    qint32 m_stepDuration = 0;
    QString m_chosenExcelFile;
    qint32 m_logUploadCountdown = 0;
    qint32 m_upgradeCheckCountdown = kConfig.m_upgradeCheckPeriodMs;
    qint32 m_accountCheckCountdown = kConfig.m_accountCheckUnitMs;
    int m_accountCheckCount = 0;
    qint32 m_maintenanceCountdown = 0;
    bool m_deviceBoxMode = false;
    int m_progress = 0;
    bool m_crashDumpSetting = false;
    bool m_onlineStarted = false;
    bool m_upgradeChecked = false;
    bool m_upgradeStopping = false;  // TestUpgradeApplication answered true in this run
    // Atomic: converter threads of the drop object read it.
    std::atomic<bool> m_tableRunning{false};
    bool m_tableShown = false;
    bool m_roomReady = false;
    bool m_sessionReadyRequest = false;
    bool m_sessionReady = false;
    bool m_packageLoaded = false;
    // Read by the connection threads' idle checks as well.
    std::atomic<bool> m_unpluggedMode{false};
    bool m_loggedOut = false;
    bool m_logoutKeep = false;
    int m_pendingEndReason = 0;
    int m_endDetail = 0;
    // Read by the network thread and the connection threads too.
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stopped{false};
    bool m_componentsDeleted = false;
    bool m_scriptsPaused = true;
    bool m_inactivityReported = false;
    bool m_activityReported = false;
    bool m_tolerateContactFailure = true;
    bool m_contactServerJoined = false;
    bool m_joinDelayRequest = false;
    std::atomic<bool> m_inTable{false};
    int m_statusCountdown = kConfig.m_statusSteps;
    std::atomic<bool> m_tableEnded{false};
    bool m_endPending = false;
    bool m_maintenance = false;
    bool m_videoStoppedOffline = false;
    bool m_highMemoryMode = false;
    bool m_notRestarted = false;
    bool m_graceFlag = true;
    quint64 m_textureMemoryBudget = kConfig.m_textureMemoryBudget;
    C_TContactManager* m_contactManager = nullptr;
    QMutex m_mainMutex;
    C_TRoomConnector* m_roomConnector = nullptr;
    // The option store: both files, guarded by m_confMutex. A read copies its value out under
    // the mutex; the side effects of a write run after it is released.
    C_TConfFile m_clientConf TGUARDED_BY(m_confMutex);
    C_TConfFile m_commonConf TGUARDED_BY(m_confMutex);
    C_TMutex m_confMutex;
    QList<QByteArray> m_guiCommands;  // GUI thread only
    qint64 m_elapsedBase = -1;        // monotonic ms at AttachGUI; -1 while not started
    bool m_contactRetry = false;
    qint64 m_contactRetryCountdown = 0;
    qint64 m_contactFailedAttempts = 0;
    int m_contactRetryTimer = -1;
    qint64 m_contactTimerMs = 0;  // monotonic ms of the retry timer's last restart
    QList<C_TRoomConnector*> m_retiredConnectors;  // owned, waiting for their deletion
    QList<C_TRoomConnector*> m_runningJoins;       // not owned: connectors inside JoinTheRoom
    int m_pendingProjectId = 0;
    int m_showWindowCountdown = kConfig.m_showWindowSteps;
    S_TUpgradeLimits m_upgradeLimits;
    C_TPendingLogMap m_pendingLogs;
    qint64 m_lastAliveReport = 0;  // ms since the epoch
    qint64 m_offlineSince = 0;     // ms since the epoch
    QString m_exportPath;
    QString m_librariesVersionText;
    QString m_packageVersionText;
    QString m_lastReportedLibrariesVersion;  // the libraries version the back end last heard
    bool m_proxyFlag = false;
    s_TRoomInfo m_roomToJoin;
    QString m_roomToJoinPackage;
    QString m_joinPassword;
    QString m_pendingLink;
    QString m_pendingJoinCode;
    bool m_rejoinPending = false;  // a RejoinRoom that came while a join ran
    QString m_sessionUrl;
    QString m_roomCode;
    QMap<QString, QString> m_packageTranslatedNames;
    QMap<QString, QString> m_cssDefines;
    bool m_externalGuest = false;
    QString m_meetingRoomId;
    QString m_exportTitle;
    QString m_exportName;
    qint64 m_lastLinkInTableMs = 0;  // ms since the epoch
};
