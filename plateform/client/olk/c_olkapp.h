#pragma once
#include "c_olkpackagelist.h"
#include "c_olkroomitem.h"
#include "c_olkroomlist.h"
#include "i_olk.h"
#include "slb_typeid.h"

#include <QList>
#include <QString>

class C_OLKRenderer;
class C_OLKSettings;
class C_TItem;
class C_TRoom;

// The script class "App": the scripts' door to the controller. Reads and writes the user's
// configuration (stored passwords and the developer rights refused), hands out the room, the
// package catalogue, the renderer and the settings, opens timed dialog boxes, reports table
// activity, renders a zone of the table into a picture, makes the join-device QR code and
// switches the visio mode. Nearly every call forwards to the controller or one manager; without
// them the calls answer 0, false, "" or nil. Scripts own the Apps they make (NoCopy). GUI
// thread only.
//
// What an App hands out outlives it: the renderer and the settings are one process-wide pair,
// and the package records live in one process-wide store that only grows with catalogue
// changes, so a script that drops its App reaches nothing freed.
class C_OLKApp : public I_OLK
{
public:
    C_OLKApp() = default;
    ~C_OLKApp() override = default;

    void SetRenderer() {}
    C_OLKRenderer* GetRenderer() const;
    C_TRoom* GetRoom() const;
    int GetNbSaves() const;
    // The catalogue the back-end client holds, fetched again at most every 60 s and not
    // before 180 s after the process's first call; new packages get their descriptions.
    C_OLKPackageList GetPackages();
    // The back end's rooms, listed again at most every 300 s, each with its logo cached when
    // the logo's stamp changed, and an empty option.
    QList<C_OLKRoomItem> ReadRoomsList() const;
    // The first kind-0 room the user owns; one whose ID is "NULL" when there is none.
    // The user's rooms as a list the script owns (the refresh rule of ReadRoomsList).
    C_OLKRoomList GetRoomsList() const;
    C_OLKRoomItem GetMyPrivateRoom() const;

    void SetStringConf(const QString& key, const QString& value);
    QString GetStringConf(const QString& key) const;
    void RemoveStringConf(const QString& key);
    bool StringConfExists(const QString& key) const;
    void SetIntConf(int n, int value);
    int GetIntConf(int n) const;
    void RemoveIntConf(int n);
    bool IntConfExists(int n) const;
    void ConfSave();
    bool IsInPackageDev() const;
    void SetSettings() {}
    void DisableSaveMeeting();
    void AllowExportMeeting();
    void NoQuitPopup();
    bool IsPackageUpdater() const;
    bool IsExternalGuest() const;
    QString GetCurrentPackage() const;
    // Buttons and default in the flag form 1 Ok, 2 Cancel, 4 Yes, 8 No; icon 0 to 4 as the
    // box's. The box's number; its close reaches the scripts as "DialogBoxEvent".
    int ShowDialogBox(const QString& title, const QString& text, int buttons, int defaultButton, int icon, int timeout);
    void OpenImagesBrowser();
    void OpenSSoPage() {}
    void ChoosePackage(const QString& package, const QString& argument);
    void SetRoomCode(const QString& code);
    QString GetRoomCode() const;
    QString GetCssDefined(const QString& key) const;
    bool LoadProject(int saveId, const QString& creationName, const QString& package);
    void SetMeetingReportFrontPage(const QString& file);
    void SetMeetingReportHeader(const QString& file);
    void SetBackgroundTile(const QString& file);
    void SitDown(int table, const QString& setup);
    void GetUp(const QString& setup);
    void TableDeploy(int table, const QString& setup);
    bool IsBOPlugged() const;
    bool IsLogged() const;
    bool IsOnline() const;
    void SetBOPlugged(bool plugged);
    void StartLogin();
    int GetDevMode() const;
    int GetUserRights() const;
    bool IsSpeaking() const;
    void SetPackageTranslatedName(const QString& package, const QString& name);
    QString GetPackageTranslatedName(const QString& package) const;
    // The table item of that id when it is in the table; null for 0, unknown or detached.
    C_TItem* FindTableItem(quint32 id) const;
    C_OLKSettings* GetSettings() const;
    // The zone as a JPEG in the day's export folder, the folder then opened. False when the
    // zone renders empty or the file cannot be written.
    bool ExportZoneToPixmap(const QString& name, float x, float y, float width, float height, bool watermark);
    QString GetSystemTime() const;
    void FlashWebcamClose(bool) {}
    int CreateJoinDeviceQRCode(const QString& extra, int size);
    void ExportRoom(const QString& title, const QString& name);
    void SetVisioMode();
    bool IsVisioDevice() const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    C_OLKPackageList m_packages;  // not owned: records of the process-wide store
};
OLK_TYPE_NAME(C_OLKApp, "class C_OLKApp")
