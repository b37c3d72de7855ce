#pragma once
#include "i_tscriptbridge.h"

#include <QMutex>
#include <QString>
#include <QVariantList>

// What the camera globals remember for TCenterOnItem: the scene and the camera position
// before the centring.
struct S_TCentring
{
    bool m_set = false;  // whether anything is remembered
    int m_scene = 0;     // the scene's index
    double m_x = 0;
    double m_y = 0;
    void Clear() { *this = S_TCentring(); }
};

// The Lua host of one script package: owns the package's one Lua 5.2 state, runs its scripts
// and serves the entry points the rest of the client calls. GUI thread only.
class C_TLUABridge : public I_TScriptBridge
{
public:
    Q_DISABLE_COPY(C_TLUABridge)
    // The package is not owned.
    explicit C_TLUABridge(C_TPackage* package = nullptr);
    // Closes an open state; does not call TShut.
    ~C_TLUABridge() override;

    bool Init(const QString& scriptPath) override;
    bool InitGlobal(bool savedTable) override;
    bool InitGlobalRes(bool savedTable) override;
    void SetGlobalMode() override;
    void Start() override;
    bool Export() override;
    bool TryToQuit(int value) override;
    void CancelQuit() override;
    bool Shut() override;
    bool FrameUpdate() override;
    void SessionError(int code) override;
    void SetPackage(C_TPackage* package) override { m_package = package; }
    C_TPackage* GetPackage() const override { return m_package; }
    bool CallFunction(const QString& function, C_TProperty* property, int index, const void* value1,
                      const void* value2) override;
    bool CallPropertyEvent(const QString& function, quint32 itemId) override;
    int CreateATxtDoc(const QString& first, const QString& second) override;
    int DeployADocument(const QString& name, int a, int b, int c, int d, int e, int f, int g, int h,
                        bool flag) override;
    int CreateADocument(const QString& name, int a, int b, int c, int d, bool flag, int kind, bool alpha) override;
    bool CheckExcelFile(const QString& path) override;
    bool AddPageToDocument(int document, int resource) override;
    void EndDocument(int document) override;
    bool PlateformCallBack(const QString& name, const QVariantList& values) override;
    void ProjectorUpdate(int x, int y, bool shown) override;
    bool LoadItem(int id, int type, const QString& folder) override;
    void SetSelectedRoom(int room) override;
    bool IsTableOpen(int zone) override;
    lua_State* GetLuaState() const override { return m_state; }

    // Pushes the function a "Module.function(1,2)" name names, then its listed numbers;
    // count is how many numbers were pushed. False: nothing pushed, a line logged. When the
    // lookup itself raises (a guarded module), the function pushed raises that error.
    static bool PutLuaFunctionOnStack(lua_State* L, const QString& name, int& count);
    // "SYSTEM > <name>() LUA function internal error: <status>".
    static void ReportLuaStatus(const QString& name, int status);
    // The script global TCallFunction.
    static int TCallFunction(lua_State* L);

    // ---- item, property and flag globals (c_tluabridge_items.cpp, c_tluabridge_properties.cpp)
    static int TCreateItem(lua_State* L);
    static int TSetParent(lua_State* L);
    static int TSetZone(lua_State* L);
    static int TGetParent(lua_State* L);
    static int TGetChildren(lua_State* L);
    static int TGetOwner(lua_State* L);
    static int TDeleteItem(lua_State* L);
    static int TItemExists(lua_State* L);
    static int TCreateForAll(lua_State* L);
    static int TGetItemForAll(lua_State* L);
    static int TGetGlobal(lua_State* L);
    static int TGetSystemItem(lua_State* L);
    static int TGetMyUID(lua_State* L);
    static int TSendDllMsg(lua_State* L);
    static int ForceNewRender(lua_State* L);
    static int TAddItemProperty(lua_State* L);
    static int TGenerateProperty(lua_State* L);
    static int TGetPropertyValue(lua_State* L);
    static int TSetPropertyValue(lua_State* L);
    static int TGetPropertySize(lua_State* L);
    static int TSetPropertySize(lua_State* L);
    static int TPropertyExists(lua_State* L);
    static int TDeleteProperty(lua_State* L);
    static int TSetFlag(lua_State* L);
    static int TGetFlag(lua_State* L);

    // ---- end of item, property and flag globals

    // ---- lock, move and draw globals (c_tluabridge_moves.cpp): the bodies their registry
    // rows run once the count fits; each answers what it pushed and leaves nothing else.
    static int TAcquire(lua_State* L);
    static int TRelease(lua_State* L);
    static int TLock(lua_State* L);
    static int TUnlock(lua_State* L);
    static int TGetLockers(lua_State* L);
    static int TBeginMove(lua_State* L);
    static int TFollow(lua_State* L);
    static int TEndMove(lua_State* L);
    static int TGetSceneBBox(lua_State* L);
    static int TSetFading(lua_State* L);
    static int TStartDraw(lua_State* L);
    static int TEndDraw(lua_State* L);
    static int TCreateAgenda(lua_State* L);

    // ---- clipboard, image, folder and sharing globals (c_tluabridge_desktop.cpp)
    static int TPutStringInClipboard(lua_State* L);
    static int TPutImageInClipboard(lua_State* L);
    static int TSaveImage(lua_State* L);
    static int TTakeScreenShot(lua_State* L);
    static int TChooseAFille(lua_State* L);
    static int TShowMemebersUI(lua_State* L);
    static int TSetOptionVisible(lua_State* L);
    static int TOpenImageFolder(lua_State* L);
    static int TExcelFileChosenByUser(lua_State* L);
    static int TOpenExportFolder(lua_State* L);
    static int TOpenDemoFolder(lua_State* L);
    static int ZErizeWebcam(lua_State* L);
    static int ZErizeCustomDevice(lua_State* L);
    static int TIsPanelContactVisible(lua_State* L);
    static int TExtractHDPage(lua_State* L);

    // ---- session, meeting and web globals (c_tluabridge_session.cpp)
    static int TLoadCustomMeeting(lua_State* L);
    static int TLoadMeeting(lua_State* L);
    static int TRenameMeeting(lua_State* L);
    static int TDeleteMeeting(lua_State* L);
    static int TIsLogged(lua_State* L);
    static int TResetPassword(lua_State* L);
    static int TCreateMeeting(lua_State* L);
    static int TGetMeetingInfo(lua_State* L);
    static int TDisconnect(lua_State* L);
    static int TSetWebViewUrl(lua_State* L);
    static int TShowWebView(lua_State* L);
    static int TOpenUrl(lua_State* L);
    static int TCheckUrl(lua_State* L);
    static int TOpenFile(lua_State* L);
    static int TTSendMessage(lua_State* L);
    static int TGetLastMessages(lua_State* L);
    static int TGetAppInfo(lua_State* L);
    static int TGetOS(lua_State* L);
    static int THasUpgradeFailed(lua_State* L);
    static int TSendEmail(lua_State* L);
    static int TGetPublicRooms(lua_State* L);
    static int TCreateMyPrivateRoom(lua_State* L);
    static int TGetRendererInfo(lua_State* L);
    static int TGetActiveMeetings(lua_State* L);
    // A meeting code as the back end takes it: digits, a-z, "-", "." and "_" kept, A-Z made
    // lower case, and "" as soon as any other character comes.
    static QString FilterMeetingCode(const QString& code);

    // ---- camera and coordinate globals (c_tluabridge_camera.cpp)
    static int TGetGlobalPos(lua_State* L);
    static int TGetNItemAt(lua_State* L);
    static int TScreenToScene(lua_State* L);
    static int TSceneToScreen(lua_State* L);
    static int TFindNotOverllapingArea(lua_State* L);
    static int TSetScrollArea(lua_State* L);
    static int TScrollInProgress(lua_State* L);
    static int TMoveCamera(lua_State* L);
    static int TCenterOnItem(lua_State* L);
    static int TCameraFollowItem(lua_State* L);
    static int TUncenterFromItem(lua_State* L);

    // ---- resource globals (c_tluabridge_resources.cpp)
    static int TCreateResource(lua_State* L);
    static int TCreateSubResource(lua_State* L);
    static int TCreateColoredResource(lua_State* L);
    static int TGetResourceSize(lua_State* L);
    static int TMigrateShiftGlobalResource(lua_State* L);
    static int TDeleteResource(lua_State* L);
    static int TTakeResourceSnapshot(lua_State* L);

    // ---- input, text and configuration globals (c_tluabridge_input.cpp)
    static int Tr(lua_State* L);
    static int TSetConf(lua_State* L);
    static int TGetConf(lua_State* L);
    static int TGetFingerStatus(lua_State* L);
    static int TIsKeyDown(lua_State* L);
    static int TIsKeyboardVisible(lua_State* L);
    static int TGetNextChar(lua_State* L);
    static int TWasKeyPressed(lua_State* L);
    static int TGetElapsedMillisecond(lua_State* L);
    static int TGetDeltaMsecSinceLastFrame(lua_State* L);
    static int TGetAString(lua_State* L);
    static int TGetStringSize(lua_State* L);
    static int TSecToString(lua_State* L);
    static int TGetCodepage(lua_State* L);
    static int TActiveKeyboard(lua_State* L);

    // ---- debugging, profiling and saving globals (c_tluabridge_debug.cpp, c_tluabridge_saving.cpp)
    static int TLog(lua_State* L);
    static int TUsage(lua_State* L);
    static int TExit(lua_State* L);
    static int TDump(lua_State* L);
    static int TSetDebugMode(lua_State* L);
    static int TBreakPoint(lua_State* L);
    static int TIsUnplugged(lua_State* L);
    static int TSetDebug(lua_State* L);
    static int TSetDebugItem(lua_State* L);
    static int TBreak(lua_State* L);
    static int TAddProfilerInfo(lua_State* L);
    static int TAddProfilerStack(lua_State* L);
    static int TCloseProfilerStack(lua_State* L);
    // The gate of TSetDebug and TSetDebugItem: the developer tools window exists and is shown.
    static bool DevToolsShown();
    static int TSaveObject(lua_State* L);
    static int TDupplicateObject(lua_State* L);

    // Whether scripts may create shared items, properties and resources: false during a
    // package's local start-up, true from the table's global start-up until the package shuts.
    static inline bool s_globalMode = false;
    // Set by the debugging globals; the "CALL to" line of every global follows the first.
    static inline bool s_scriptDebugMode = false;
    static inline quint32 s_debugItemId = 0;

    // What the camera globals remember for TCenterOnItem; Shut empties it.
    static inline S_TCentring s_centring;

private:
    // As above, with room on the stack for `room` values the caller pushes after the numbers.
    static bool PutLuaFunctionOnStack(lua_State* L, const QString& name, int& count, int room);

    lua_State* m_state = nullptr;  // owned; closed by a successful Shut or the destructor
    QString m_scriptPath;
    C_TPackage* m_package = nullptr;  // not owned
    bool m_sessionStarted = false;
    // Held while TFrameUpdate runs, so that a platform callback from a nested event loop
    // refuses instead of entering the state twice.
    QMutex m_callMutex;
};
