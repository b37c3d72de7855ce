// The registration hub: every class it describes, under its name, with its members, the
// same after every new state.
#include "c_olkapp.h"
#include "c_olkbitmap.h"
#include "c_olkeditor.h"
#include "c_olkfont.h"
#include "c_olkhand.h"
#include "c_olkhistory.h"
#include "c_olkinput.h"
#include "c_olkpackage.h"
#include "c_olkqxlsxbook.h"
#include "c_olkrenderer.h"
#include "c_olkrenderermapscene.h"
#include "c_olkroomlist.h"
#include "c_olksharedfile.h"
#include "c_olksettings.h"
#include "c_olkshortcut.h"
#include "c_olkstream.h"
#include "c_olkuser.h"
#include "c_tguiedit.h"
#include "c_tguiwebview.h"
#include "c_tinput.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tvaluestestnatives.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {
// Script name -> member names as the class dump lists them (by name).
const std::map<QByteArray, QString>& ExpectedMembers()
{
    // Built once, on the first call. The map iterates in key order, the same on every pass, and
    // this lets the test over ten states join the dumps of all classes into one text and compare
    // it between states. The member names are what scripts see, so spellings such as lenght,
    // GetUserNickame and GeSpeakerEnabled are part of the expectation and must stay as the
    // bindings have them.
    static const std::map<QByteArray, QString> s_members = {
        {"StringList", QStringLiteral("append,at,clear,empty,length,size,takefirst,takelast")},
        {"ULong32List", QStringLiteral("append,at,clear,contains,empty,insert,length,removeAt,size,takefirst,takelast")},
        {"PackageList", QStringLiteral("append,at,clear,contains,empty,length,size,takefirst,takelast")},
        {"SynchObjectList", QStringLiteral("append,at,clear,empty,lenght,size,takefirst,takelast")},
        {"PointF", QStringLiteral("GetX,GetY,SetX,SetY")},
        {"Point", QStringLiteral("GetX,GetY,SetX,SetY")},
        {"Rect", QStringLiteral("GetBottom,GetHeight,GetLeft,GetRight,GetTop,GetWidth,GetX,GetY,"
                                "SetBottom,SetHeight,SetLeft,SetRight,SetTop,SetWidth,SetX,SetY")},
        {"RectF", QStringLiteral("GetBottom,GetHeight,GetLeft,GetRight,GetTop,GetWidth,GetX,GetY,"
                                 "SetBottom,SetHeight,SetLeft,SetRight,SetTop,SetWidth,SetX,SetY")},
        {"Color", QStringLiteral("GetAlpha,GetBlue,GetGreen,GetRed,SetAlpha,SetBlue,SetGreen,SetNamedColor,SetRed")},
        {"Renderer", QStringLiteral("FindNObjects,FindObject,GetHeight,GetScene,GetWidth,SetHeight,SetSize,SetWidth")},
        {"MapRendererScene", QString()},
        {"Shortcut", QString()},
        {"Input", QStringLiteral("GetKeyModifier,HideVirtualKeyboard,ShowVirtualKeyboard")},
        {"Package", QStringLiteral("GetDescription,GetKey,GetName,SetDescription,SetKey,SetName")},
        // Room and User.
        {"Room", QStringLiteral("AddDocumentRef,AllowSelfCamRemove,AskToSave,CanCreateObject,CreateLink,CreateWebcamSnapshot,"
                                "GetCode,GetConfidential,GetDuration,GetInactivityBeforeEndSession,GetInfo,GetKey,GetMagnet,"
                                "GetMaxUser,GetMe,GetNbUser,GetOpen,GetOwnerId,GetRemainingSec,GetSecrecy,GetSequentialSit,"
                                "GetSlotStatus,GetUserByID,GetUserBySlot,GetUserID,GetUserNickame,GetUserSlot,"
                                "GetUserToMediaFollow,GetUserToMediaGiven,GetUserToViewFollow,GetZoneName,GetZoneSlotCount,"
                                "HasSpectator,IsPermanent,IsStarted,Join,JoinByLink,Kick,RemoveDocRef,SetCameraSynchObject,"
                                "SetConfidential,SetDragContainer,SetInactivityBeforeEndSession,SetInfo,SetMagnet,SetMaxUser,"
                                "SetMe,SetOpen,SetRemainingSec,SetSecrecy,SetSequentialSit,SetUserToMediaFollow,"
                                "SetUserToViewFollow,SetZoneName,SetZoneSlotCount,emitZoneOpenStatus")},
        {"User", QStringLiteral("GeSpeakerEnabled,GetActionZone,GetAnimator,GetAvatarEnabled,GetAvatarResID,GetAvatarSHA,"
                                "GetChatEnabled,GetFollowingUId,GetHandEnabled,GetHandUp,GetID,GetListeningZone,GetMaster,"
                                "GetMicEnabled,GetName,GetRights,GetSlot,GetSpeaking,GetSpeakingZone,GetVideoReceiveZone,"
                                "GetVideoShowZone,GetVideoZone,GetWebcamEnabled,GetWebcamID,GetWebcamResID,GetWebcamSHA,"
                                "GiveMic,IsAnimator,IsBot,IsDevice,IsExternalGuest,IsGuest,IsListening,IsMaster,IsMe,IsOwner,"
                                "SendSystemMessage,SetActionZone,SetAnimator,SetAvatarEnabled,SetAvatarResID,SetAvatarSHA,"
                                "SetChatEnabled,SetFollowingUId,SetHandEnabled,SetHandUp,SetID,SetListeningZone,SetMaster,"
                                "SetMicEnabled,SetName,SetRights,SetSlot,SetSpeakerEnabled,SetSpeaking,SetSpeakingZone,"
                                "SetVideoReceiveZone,SetVideoShowZone,SetVideoZone,SetWebcamEnabled,SetWebcamID,"
                                "SetWebcamResID,SetWebcamSHA,ShowMenu,TchatWith")},
        // The application classes App and Settings.
        {"App", QStringLiteral("AllowExportMeeting,ChoosePackage,ConfSave,CreateJoinDeviceQRCode,DisableSaveMeeting,"
                               "ExportRoom,ExportZoneToPixmap,FlashWebcamClose,GetCssDefined,GetCurrentPackage,GetDevMode,"
                               "GetIntConf,GetMyPrivateRoom,GetNbSaves,GetOLKObject,GetPackageTranslatedName,GetPackages,"
                               "GetRenderer,GetRoom,GetRoomCode,GetRoomsList,GetSettings,GetStringConf,GetSystemTime,GetUp,"
                               "GetUserRights,IntConfExists,IsBOPlugged,IsExternalGuest,IsInPackageDev,IsLogged,IsOnline,"
                               "IsPackageUpdater,IsSpeaking,IsVisioDevice,LoadProject,NoQuitPopup,OpenImagesBrowser,"
                               "OpenSSoPage,RemoveIntConf,RemoveStringConf,SetBOPlugged,SetBackgroundTile,SetIntConf,"
                               "SetMeetingReportFrontPage,SetMeetingReportHeader,SetPackageTranslatedName,SetRenderer,"
                               "SetRoomCode,SetSettings,SetStringConf,SetVisioMode,ShowDialogBox,SitDown,StartLogin,"
                               "StringConfExists,TableDeploy")},
        {"Settings", QStringLiteral("GetHomeRefreshChange1,GetHomeRefreshChange2,GetHomeRefreshDelay1,GetHomeRefreshDelay2,"
                                    "GetHomeRefreshDelay3,GetLanguage,GetMicroEnable,GetMicroStart,GetMicroVolume,"
                                    "GetSoundEnable,GetSoundVolume,GetWebcamEnable,GetWebcamStart,SetMicroEnable,SetMicroStart,"
                                    "SetMicroVolume,SetSoundEnable,SetSoundVolume,SetWebcamEnable,SetWebcamStart")},
        // The workbook classes.
        {"ExcelBook", QStringLiteral("AddSheet,CreateBook,GetName,GetSheet,GetSheetByName,GetSheetCount,Load,"
                                     "LoadFromUserChosenFile,Save,SaveCurrent,SaveFromUserChosenFile")},
        {"ExcelSheet", QStringLiteral("GetCellType,GetName,InsertRow,IsFormula,LastCol,LastRow,ReadBlank,ReadBool,ReadFormula,"
                                      "ReadNum,ReadStr,SetCellFormat,SetName,WriteBlank,WriteBool,WriteNum,WriteStr,"
                                      "setColWidth,setRowHeight")},
        // The deployment editor.
        {"Editor", QStringLiteral("AddDeployment,GetDeployments,LoadPackageFromFile,RemoveDeployment,SavePackageToFile")},
        // History, RoomItem and RoomList.
        {"History", QStringLiteral("CanRedo,CanUndo,Clear,DeleteObject,EndChangeObject,NewObject,Redo,StartChangeObject,Undo")},
        {"RoomItem", QStringLiteral("CreateLink,GetActive,GetAdmin,GetAnimator,GetCatalogs,GetCity,GetCountry,GetDescription,"
                                    "GetDescription2,GetDescription3,GetEnterer,GetID,GetKind,GetLanguage,GetLinkCreator,"
                                    "GetName,GetOpener,GetOption,GetOwner,GetPosx,GetPosy,GetPosz,GetResFile,GetSessionID,"
                                    "GetSessionPackage,GetSessionUsers,GetSessionUsersAvatar,GetSessionUsersCount,"
                                    "GetSessionUsersName,Join,NeedPassword,OpenAdmin,Refresh,SetActive,SetCatalogs,SetCity,"
                                    "SetCountry,SetDescription,SetDescription2,SetDescription3,SetEnterer,SetID,SetLanguage,"
                                    "SetName,SetOpener,SetOption,SetOwner,SetPosx,SetPosy,SetPosz,SetResFile,SetSessionID,"
                                    "SetSessionPackage,SetSessionUsers,SetSessionUsersAvatar,SetSessionUsersCount,"
                                    "SetSessionUsersName")},
        {"RoomList", QStringLiteral("append,at,clear,empty,length,size,takefirst,takelast")},
        {"Bitmap", QStringLiteral("DisableAlphaTest,GetFileName,GetHeight,GetID,GetLocation,GetPatch9,GetSubrect,GetType,"
                                  "GetWidth,InitPatch9Bitmap,InitSubBitmap,Initialize,InitializeRound,IsSubImage,SetID")},
        {"Font", QStringLiteral("GetID,GetName,GetSize,SetID")},
        // The script GUI classes: the thirteen panel wrappers and the root GUI.
        {"ChatRoomPanel", QStringLiteral("ClearChat,EnsureVisible,GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,"
                 "GetVisible,GetWidth,GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,"
                 "SetMarginRight,SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"ChatPrivatePanel", QStringLiteral("ClearChat,EnsureVisible,GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,"
                 "GetVisible,GetWidth,GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,"
                 "SetMarginRight,SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"ContactsPanel", QStringLiteral("ClearChat,CopyContactEmail,DeleteContact,DeleteHistory,EditContact,GetContactNick,GetDock,GetHeight,"
                 "GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,GetX,GetY,GiveFocus,"
                 "InviteInRoom,SetDock,SetHeaderVisible,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,"
                 "SetMarginTop,SetVisible,SetWidth,SetX,SetY,ShowSettings")},
        {"RatingPanel", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,"
                 "GetX,GetY,GiveFocus,SendRating,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,"
                 "SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"AccountPanel", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,"
                 "GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,SetMarginTop,"
                 "SetVisible,SetWidth,SetX,SetY")},
        {"JoinPanel", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,"
                 "GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,SetMarginTop,"
                 "SetVisible,SetWidth,SetX,SetY")},
        {"LoginPanel", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,"
                 "GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,SetMarginTop,"
                 "SetVisible,SetWidth,SetX,SetY")},
        {"EditPanel", QStringLiteral("GetActiveTab,GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,"
                 "GetWidth,GetX,GetY,SetActiveTab,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,"
                 "SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"SaveMeetingsPanel", QStringLiteral("CustomLoad,DeleteSave,EditSave,GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,"
                 "GetMarginTop,GetVisible,GetWidth,GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,"
                 "SetMarginLeft,SetMarginRight,SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"SettingsPanel", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,"
                 "GetX,GetY,GiveFocus,ScrollDown,SetActivePage,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,"
                 "SetMarginRight,SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"WebcamsPanel", QStringLiteral("Dedock,GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,"
                 "GetWidth,GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,"
                 "SetMarginTop,SetVisible,SetWidth,SetX,SetY")},
        {"NotificationPanel", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,GetWidth,"
                 "GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,SetMarginRight,SetMarginTop,"
                 "SetVisible,SetWidth,SetX,SetY")},
        {"RightPanel", QStringLiteral("GetActiveTab,GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetVisible,"
                 "GetWidth,GetX,GetY,GiveFocus,SetActiveTab,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,"
                 "SetMarginRight,SetMarginTop,SetTabEnabled,SetVisible,SetWidth,SetX,SetY")},
        {"GUI", QStringLiteral("GetContactsPanel,GetCreateAccountPanel,GetEditPanel,GetJoinPanel,GetLoginPanel,"
                 "GetPrivateNotificationPanel,GetRatingPanel,GetRightPanel,GetRoomNotificationPanel,"
                 "GetSaveMeetingsPanel,GetSettingsPanel,GetWebcamsPanel,RefreshCams,SetActionPanelVisible,"
                 "SetMediaPanelVisible")},
        // The panels scripts make themselves, Webview and GUIEdit: their own three and the 21
        // common names of every panel wrapper.
        {"Webview", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetUrl,"
                                   "GetVisible,GetWidth,GetX,GetY,GiveFocus,LoadLocal,SetDock,SetHeight,SetMarginBottom,"
                                   "SetMarginLeft,SetMarginRight,SetMarginTop,SetUrl,SetVisible,SetWidth,SetX,SetY")},
        {"GUIEdit", QStringLiteral("GetDock,GetHeight,GetMarginBottom,GetMarginLeft,GetMarginRight,GetMarginTop,GetText,"
                                   "GetVisible,GetWidth,GetX,GetY,GiveFocus,SetDock,SetHeight,SetMarginBottom,SetMarginLeft,"
                                   "SetMarginRight,SetMarginTop,SetPlaceholder,SetText,SetVisible,SetWidth,SetX,SetY")},
    };
    return s_members;
}

// Scripts make no sheet: a book hands it out, and keeps it while the global holds the book.
const char kExcelSheetMade[] = "(function() keptBook = OLK.ExcelBook(); keptBook:CreateBook('k.xlsx'); keptBook:AddSheet('S');"
                               " return keptBook:GetSheet(0) end)()";

// A value of the class: the colour takes its four components, a shortcut its keys; scripts
// make no package or scene map, they are handed out.
QByteArray Made(const QByteArray& name)
{
    // The result is a Lua expression, not a statement, because the callers paste it inside
    // OLK.type(...). An empty result means that a script has no way to get such an object, and
    // callers must test for it before they use the text. A class without a case of its own falls
    // through to the plain constructor call at the end.
    if (name == "Package") return "OLK.Values.PackageA()";
    if (name == "Room") return "OLK.Values.Room()";
    if (name == "MapRendererScene") return "OLK.Renderer():GetScene()";
    if (name == "Shortcut") return "OLK.Shortcut('Ctrl+S')";
    // The expression is a function called on the spot, since a sheet needs several statements
    // first: make the book, create it, add a sheet, fetch sheet 0. It sets the global keptBook, so
    // a second use in the same state replaces the book kept before.
    if (name == "ExcelSheet") return kExcelSheetMade;
    if (name == "Bitmap") return "OLK.Bitmap(0)";
    if (name == "Font") return "OLK.Font('verdana', 12)";
    // The root hands out the panel wrappers; no object of the chat and notification wrappers
    // exists for a script.
    static const std::map<QByteArray, QByteArray> s_handedOut = {
        {"ContactsPanel", "GetContactsPanel"}, {"RatingPanel", "GetRatingPanel"},
        {"AccountPanel", "GetCreateAccountPanel"}, {"JoinPanel", "GetJoinPanel"},
        {"EditPanel", "GetEditPanel"}, {"LoginPanel", "GetLoginPanel"},
        {"SaveMeetingsPanel", "GetSaveMeetingsPanel"}, {"SettingsPanel", "GetSettingsPanel"},
        {"WebcamsPanel", "GetWebcamsPanel"}, {"RightPanel", "GetRightPanel"},
    };
    // A table is needed because the getter does not always follow from the class name:
    // AccountPanel becomes OLK.GUI():GetCreateAccountPanel(). This lookup has to come before the
    // last line, which would otherwise try to construct the panel.
    if (const auto getter = s_handedOut.find(name); getter != s_handedOut.end()) return "OLK.GUI():" + getter->second + "()";
    if (name == "ChatRoomPanel" || name == "ChatPrivatePanel" || name == "NotificationPanel") return QByteArray();
    if (name == "GUIEdit") return "OLK.GUIEdit(1)";
    // A new class that takes no constructor arguments needs no case above: History gives
    // OLK.History(). One whose constructor checks its argument count does, as the colour's four
    // components show.
    return "OLK." + name + (name == "Color" ? "(1, 2, 3, 4)" : "()");
}

// Puts a comma-separated list into the order of the class dump. The comparison is by character
// code, so capitals come before small letters: in the list of ExcelSheet, setColWidth follows
// WriteStr, and in that of Room, emitZoneOpenStatus comes last. Empty parts are dropped, so a
// class without members gives an empty text and not a list with one empty name.
QString Sorted(const QString& names)
{
    QStringList list = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    list.sort(Qt::CaseSensitive);
    return list.join(QLatin1Char(','));
}
}  // namespace

// Walks the table of expected members and checks each class from three sides: an object a script
// can get reports the class name, the members read from the class equal the expected list, and the
// table of all types holds the very same class under that name. A member added to a binding or
// taken from it therefore needs the same change in ExpectedMembers.
TEST(Hub, EveryClassUnderItsNameWithItsMembers)
{
    C_TValuesHarness harness;
    for (const auto& [name, members] : ExpectedMembers()) {
        // The empty expression of a class without obtainable objects skips only the check of the
        // object; its members and its entry among all types are still compared.
        if (const QByteArray made = Made(name); !made.isEmpty())
            EXPECT_TRUE(harness.Holds("OLK.type(" + made + ") == '" + name + "'")) << name.constData();
        // The dump lists members by name; every expected list is in that order already.
        EXPECT_EQ(harness.Eval("members(OLK." + name + ")"), members) << name.constData();
        // This checks the table above, not the binding. If a name was added in the wrong place,
        // this line fails too and shows that the order of the expected text is at fault, rather
        // than a missing member.
        EXPECT_EQ(Sorted(members), members) << name.constData();
        // Compares identity, not just presence: the entry must be the same Lua value as the one
        // scripts reach through OLK.
        EXPECT_TRUE(harness.Holds("OLK.allTypes()['" + name + "'] == OLK." + name)) << name.constData();
    }
    // The bases the member bindings recorded, named as the class dump shows them.
    const struct
    {
        const char* name;
        const char* base;
    } bases[] = {
        {"StringList", "OLK::TypeID<class QList<class QString> >::Name"},
        {"ULong32List", "OLK::TypeID<class QList<unsigned int> >::Name"},
        {"PackageList", "OLK::TypeID<class QList<class C_OLKPackage *> >::Name"},
        {"SynchObjectList", "OLK::TypeID<class QList<class C_OLKSynchObject *> >::Name"},
        {"Color", "OLK::TypeID<class QColor>::Name"},
        {"RoomList", "OLK::TypeID<class QList<class C_OLKRoomItem> >::Name"},
        {"Webview", "OLK::TypeID<class C_TGUIWidget>::Name"},
        {"GUIEdit", "OLK::TypeID<class C_TGUIWidget>::Name"},
    };
    // The line break and tab in front and the space and parenthesis behind make the whole base
    // name match, so a base whose name merely begins with the expected one is not accepted.
    for (const auto& row : bases)
        EXPECT_TRUE(harness.Eval(QByteArray("OLK.") + row.name).contains(QStringLiteral("\n\tinherits from %1 (").arg(QString::fromUtf8(row.base))))
            << row.name;
    // The counterpart of the rows above: a rectangle is Qt's own class bound directly, so its dump
    // must have no base line at all.
    EXPECT_FALSE(harness.Eval("OLK.Rect").contains(QStringLiteral("inherits from")));
    // The element parameter of the list members.
    EXPECT_TRUE(harness.Eval("OLK.StringList").contains(QStringLiteral("\n\tfunction (append) []\n\t\t[0] (OLK::TypeID<class QString const &>::Name) []")));
    // The elements of this list are pointers, so the parameter is a reference to a constant
    // pointer, whereas the string list above takes a reference to a constant string.
    EXPECT_TRUE(harness.Eval("OLK.PackageList").contains(QStringLiteral("(OLK::TypeID<class C_OLKPackage * const &>::Name)")));
    // Class descriptions are found by type name, so two types under one name could not be told
    // apart. Checked last, when the classes have been described and used.
    EXPECT_EQ(OLK::Manager::getInstance()->typeNameCollisions(), 0);
}

// Opens and closes ten states one after another and takes the first as the measure for the rest.
// The dumps must stay the same text, and the number of live objects after closing must not grow. A
// description that is added to instead of replaced would show in the first check, an object kept
// past its state in the second.
TEST(Hub, TenStatesGiveTheSameClasses)
{
    QString firstDumps;
    // The starting value is never compared: the first cycle stores a real count before the check
    // at the end of the loop body.
    int liveAfterFirstClose = -1;
    for (int cycle = 0; cycle < 10; ++cycle) {
        // Declared inside the loop, so every cycle begins with a new harness and nothing a script
        // left in a global can reach the next one.
        C_TValuesHarness harness;
        QString dumps;
        for (const auto& [name, members] : ExpectedMembers()) {
            // One dump per class, each ended by a line break, gathered into a single text. The
            // comparison also covers whatever the dump prints inside parentheses, so that part has
            // to be the same in every state as well.
            dumps += harness.Eval("OLK." + name) + QLatin1Char('\n');
            if (const QByteArray made = Made(name); !made.isEmpty())
                EXPECT_TRUE(harness.Holds("OLK.type(" + made + ") == '" + name + "'")) << cycle << name.constData();
        }
        // Values of every class, dropped with the state.
        ASSERT_EQ(harness.Run("keep = {make('StringList', 'a'), make('ULong32List', 1), OLK.Color(1, 2, 3, 4), OLK.Rect(), OLK.PointF(),"
                              " make('PackageList', OLK.Values.PackageA()), make('SynchObjectList', OLK.Values.SynchA())}"),
                  QString());
        if (cycle == 0) firstDumps = dumps;
        // In the first cycle this compares the text with itself; from the second on it is a real
        // check.
        EXPECT_EQ(dumps, firstDumps) << cycle;
        // The state is closed by hand, because the harness would otherwise live until the end of
        // the loop body and the objects in keep would still be counted below.
        harness.Close();
        // The measure is what remains after the first close, not zero: objects that outlive a
        // state are accepted as long as later cycles add no more. With 12 left after the first
        // cycle, for example, each of the other nine must also end at 12.
        if (cycle == 0) liveAfterFirstClose = OLK::Object::liveObjects();
        EXPECT_EQ(OLK::Object::liveObjects(), liveAfterFirstClose) << cycle;
    }
}

// A second run finds the descriptions the first made and replaces like with like.
TEST(Hub, ASecondRunInTheSameStateChangesNothing)
{
    C_TValuesHarness harness;
    // Three kinds of class: a list with a base, a value with a base, and a rectangle without one.
    // A second registration that added a base or a member again would lengthen one of these dumps.
    const QString before = harness.Eval("OLK.StringList") + harness.Eval("OLK.Color") + harness.Eval("OLK.Rect");
    // These values are made before the second registration on purpose, so that they hold on to the
    // class as the first run described it.
    ASSERT_EQ(harness.Run("l = make('StringList', 'a'); c = OLK.Color(1, 2, 3, 4)"), QString());
    // Called directly while the harness and its state are still open; this is the only place in
    // these tests where the registration is repeated without a new state.
    RegisterScriptClasses();
    // Texts are compared here, and the check after it covers behaviour: the old list and the old
    // colour must still answer, and a list made after the second run must work too. Reading
    // element 1 of an empty string list gives an empty text, not nil and not an error.
    EXPECT_EQ(harness.Eval("OLK.StringList") + harness.Eval("OLK.Color") + harness.Eval("OLK.Rect"), before);
    // Values made before the second run still work.
    EXPECT_TRUE(harness.Holds("l[1] == 'a' and c:GetBlue() == 3 and OLK.StringList()[1] == ''"));
}

// ---- the class contract: every script class of the application and document layers, one row
// each. Later script classes add their rows here.
namespace {
enum class E_Policy { Default, NoCopy, NoCopyNoDestroy };

struct S_TMember
{
    const char* name;
    // The count leaves out the receiver: o:SetSize(1, 2) has 2, although the same call written
    // with a dot passes three values.
    int arguments;
};

// One row describes one class completely, and the test below needs no code of its own for any
// class. The texts made and constructorArguments are Lua source that is pasted into scripts, so
// strings in them carry their own Lua quotes, as in 'Ctrl+S'.
struct S_TClassContract
{
    const char* name;
    const char* typeName;  // as OLK_TYPE_NAME gives it
    // A pointer to the function instead of its result: each class has its own instance of the
    // template, but all of them have this one signature, so they fit in one column, and the type
    // is asked for only when the test reaches the row.
    OLK::TypeID (*type)();
    E_Policy policy;
    // Zero and the positive numbers are tested differently: a constructor without parameters
    // ignores extra arguments, while one with parameters raises unless the count is exact.
    int constructorArity;  // -1: no script constructor
    // An object of the class, made or handed out; and arguments for a constructor call.
    const char* made;
    // Left empty when the constructor takes nothing, and not used at all when the arity is -1.
    // Otherwise the number of arguments must equal constructorArity, or the construction raises a
    // count error instead of making an object.
    const char* constructorArguments;
    // The order does not matter here, since each member is tested by itself. The list may stay
    // empty, as for the scene map and the shortcut, and the loop over members then does nothing.
    std::vector<S_TMember> members;
    // The error of a constructor that takes constructorArguments but makes nothing with them.
    const char* constructorRaises = nullptr;
};

const std::vector<S_TClassContract>& Contracts()
{
    // Rows name the error of the constructor only where there is one. The sheet is such a case:
    // its two arguments are of types that no script class stands for, so the right count still
    // raises, and its object comes from a book instead of from the constructor.
    static const std::vector<S_TClassContract> s_rows = {
        {"Renderer", "class C_OLKRenderer", &OLK::TypeID::of<C_OLKRenderer>, E_Policy::NoCopy, 0, "OLK.Renderer()", "",
         {{"SetWidth", 1}, {"GetWidth", 0}, {"SetHeight", 1}, {"GetHeight", 0}, {"FindObject", 6}, {"FindNObjects", 7},
          {"SetSize", 2}, {"GetScene", 0}}},
        {"MapRendererScene", "class C_OLKRendererMapScene", &OLK::TypeID::of<C_OLKRendererMapScene>, E_Policy::Default, -1, "OLK.Renderer():GetScene()", "", {}},
        {"Shortcut", "class C_OLKShortcut", &OLK::TypeID::of<C_OLKShortcut>, E_Policy::Default, 1, "OLK.Shortcut('Ctrl+S')", "'Ctrl+S'", {}},
        {"Input", "class C_OLKInput", &OLK::TypeID::of<C_OLKInput>, E_Policy::NoCopy, 0, "OLK.Input()", "",
         {{"GetKeyModifier", 0}, {"ShowVirtualKeyboard", 1}, {"HideVirtualKeyboard", 0}}},
        {"Package", "class C_OLKPackage", &OLK::TypeID::of<C_OLKPackage>, E_Policy::NoCopy, -1, "OLK.Values.PackageA()", "",
         {{"SetName", 1}, {"GetName", 0}, {"SetKey", 1}, {"GetKey", 0}, {"SetDescription", 1}, {"GetDescription", 0}}},
        // Room and User: the room itself, handed out, and its participants.
        {"Room", "class C_TRoom", &OLK::TypeID::of<C_TRoom>, E_Policy::NoCopyNoDestroy, -1, "OLK.Values.Room()", "",
         {{"SetDragContainer", 2}, {"SetCameraSynchObject", 1}, {"GetMaxUser", 0}, {"SetMaxUser", 1}, {"GetMagnet", 0},
          {"SetMagnet", 1}, {"GetSequentialSit", 0}, {"SetSequentialSit", 1}, {"AllowSelfCamRemove", 1}, {"GetNbUser", 0},
          {"GetSlotStatus", 1}, {"GetMe", 0}, {"SetMe", 1}, {"CanCreateObject", 0}, {"IsStarted", 0}, {"IsPermanent", 0},
          {"HasSpectator", 0}, {"GetOpen", 0}, {"SetOpen", 1}, {"GetConfidential", 0}, {"SetConfidential", 1},
          {"GetSecrecy", 0}, {"SetSecrecy", 1}, {"GetInactivityBeforeEndSession", 0}, {"SetInactivityBeforeEndSession", 1},
          {"GetZoneName", 1}, {"SetZoneName", 2}, {"GetZoneSlotCount", 0}, {"SetZoneSlotCount", 1},
          {"emitZoneOpenStatus", 2}, {"GetUserToViewFollow", 0}, {"GetUserToMediaFollow", 0}, {"GetUserToMediaGiven", 0},
          {"SetUserToViewFollow", 1}, {"SetUserToMediaFollow", 1}, {"CreateLink", 3}, {"Kick", 1}, {"GetUserSlot", 1},
          {"GetUserID", 1}, {"GetUserNickame", 1}, {"GetOwnerId", 0}, {"GetDuration", 0}, {"GetUserBySlot", 1},
          {"GetUserByID", 1}, {"GetInfo", 0}, {"SetInfo", 1}, {"Join", 1}, {"GetCode", 0}, {"JoinByLink", 0},
          {"CreateWebcamSnapshot", 0}, {"AskToSave", 0}, {"GetKey", 0}, {"GetRemainingSec", 0}, {"SetRemainingSec", 1},
          {"AddDocumentRef", 1}, {"RemoveDocRef", 1}}},
        {"User", "class C_OLKUser", &OLK::TypeID::of<C_OLKUser>, E_Policy::NoCopy, 0, "OLK.User()", "",
         {{"SetName", 1}, {"GetName", 0}, {"GetID", 0}, {"SetID", 1}, {"IsOwner", 0}, {"IsMaster", 0}, {"IsAnimator", 0},
          {"IsBot", 0}, {"IsDevice", 0}, {"IsGuest", 0}, {"IsExternalGuest", 0}, {"IsMe", 0}, {"GetMaster", 0},
          {"SetMaster", 1}, {"GetAnimator", 0}, {"SetAnimator", 1}, {"GetRights", 0}, {"SetRights", 1},
          {"GetListeningZone", 1}, {"SetListeningZone", 2}, {"GetSpeakingZone", 1}, {"SetSpeakingZone", 2},
          {"GetFollowingUId", 0}, {"SetFollowingUId", 1}, {"GetWebcamID", 0}, {"SetWebcamID", 1}, {"GetSlot", 0},
          {"SetSlot", 1}, {"GetHandUp", 0}, {"SetHandUp", 1}, {"GetMicEnabled", 0}, {"SetMicEnabled", 1},
          {"GeSpeakerEnabled", 0}, {"SetSpeakerEnabled", 1}, {"GetWebcamEnabled", 0}, {"SetWebcamEnabled", 1},
          {"GetChatEnabled", 0}, {"SetChatEnabled", 1}, {"GetHandEnabled", 0}, {"SetHandEnabled", 1},
          {"SetAvatarSHA", 1}, {"GetAvatarSHA", 0}, {"SetWebcamSHA", 1}, {"GetWebcamSHA", 0}, {"GetAvatarEnabled", 0},
          {"SetAvatarEnabled", 1}, {"GetAvatarResID", 0}, {"SetAvatarResID", 1}, {"GetWebcamResID", 0},
          {"SetWebcamResID", 1}, {"SetVideoZone", 1}, {"GetVideoZone", 0}, {"SetVideoShowZone", 1},
          {"GetVideoShowZone", 0}, {"SetVideoReceiveZone", 1}, {"GetVideoReceiveZone", 0}, {"IsListening", 1},
          {"SetActionZone", 1}, {"GetActionZone", 0}, {"GetSpeaking", 0}, {"SetSpeaking", 1}, {"GiveMic", 1},
          {"TchatWith", 0}, {"ShowMenu", 0}, {"SendSystemMessage", 1}}},
        // Stream, Hand and Sharedfile.
        {"Stream", "class C_OLKStream", &OLK::TypeID::of<C_OLKStream>, E_Policy::NoCopyNoDestroy, 1, "OLK.Stream(0)", "0",
         {{"GetID", 0}, {"SetID", 1}, {"GetType", 0}, {"GetLocation", 0}, {"InitializeFromVideoDevice", 1},
          {"InitializeFromBitmapDevice", 1}, {"InitializeFromAppSharing", 0}, {"InitializeFromCustomDll", 0},
          {"OpenConfigureUI", 0}, {"GetWidth", 0}, {"GetHeight", 0}, {"SetWidth", 1}, {"SetHeight", 1}, {"Start", 0},
          {"Stop", 0}, {"Play", 0}, {"Pause", 0}, {"IsPlaying", 0}}},
        {"Hand", "class C_OLKHand", &OLK::TypeID::of<C_OLKHand>, E_Policy::NoCopy, 0, "OLK.Hand()", "",
         {{"SetColorIcon", 3}, {"SetIconForMode", 4}, {"AddStateInMode", 5}, {"AddOverlayIcon", 4}, {"SetMode", 1},
          {"GetMode", 0}, {"SetState", 1}, {"GetState", 0}, {"SetOverlay", 1}, {"GetOverlay", 0}}},
        {"Sharedfile", "class C_OLKSharedFile", &OLK::TypeID::of<C_OLKSharedFile>, E_Policy::NoCopyNoDestroy, 1, "OLK.Sharedfile(0)", "0",
         {{"GetFileName", 0}, {"GetSize", 0}, {"GetID", 0}, {"SetID", 1}, {"GetType", 0}, {"GetLocation", 0},
          {"GetOwner", 0}, {"SetOwner", 1}, {"IsCurrentUserOwner", 0}, {"OpenDownloadFolder", 0}, {"StartDownload", 0},
          {"PauseDownload", 0}, {"CancelDownload", 0}, {"IsDownloaded", 0}, {"Remove", 0}}},
        // The application classes App and Settings.
        {"App", "class C_OLKApp", &OLK::TypeID::of<C_OLKApp>, E_Policy::NoCopy, 0, "OLK.App()", "",
         {{"SetRenderer", 0}, {"GetRenderer", 0}, {"GetRoom", 0}, {"GetNbSaves", 0}, {"GetPackages", 0},
          {"GetRoomsList", 0}, {"GetMyPrivateRoom", 0}, {"SetStringConf", 2}, {"GetStringConf", 1}, {"RemoveStringConf", 1},
          {"StringConfExists", 1}, {"SetIntConf", 2}, {"GetIntConf", 1}, {"RemoveIntConf", 1}, {"IntConfExists", 1},
          {"ConfSave", 0}, {"IsInPackageDev", 0}, {"SetSettings", 0}, {"DisableSaveMeeting", 0},
          {"AllowExportMeeting", 0}, {"NoQuitPopup", 0}, {"IsPackageUpdater", 0}, {"IsExternalGuest", 0},
          {"GetCurrentPackage", 0}, {"ShowDialogBox", 6}, {"OpenImagesBrowser", 0}, {"OpenSSoPage", 0},
          {"ChoosePackage", 2}, {"SetRoomCode", 1}, {"GetRoomCode", 0}, {"GetCssDefined", 1}, {"LoadProject", 3},
          {"SetMeetingReportFrontPage", 1}, {"SetMeetingReportHeader", 1}, {"SetBackgroundTile", 1}, {"SitDown", 2},
          {"GetUp", 1}, {"TableDeploy", 2}, {"IsBOPlugged", 0}, {"IsLogged", 0}, {"IsOnline", 0}, {"SetBOPlugged", 1},
          {"StartLogin", 0}, {"GetDevMode", 0}, {"GetUserRights", 0}, {"IsSpeaking", 0}, {"SetPackageTranslatedName", 2},
          {"GetPackageTranslatedName", 1}, {"GetOLKObject", 1}, {"GetSettings", 0}, {"ExportZoneToPixmap", 6},
          {"GetSystemTime", 0}, {"FlashWebcamClose", 1}, {"CreateJoinDeviceQRCode", 2}, {"ExportRoom", 2},
          {"SetVisioMode", 0}, {"IsVisioDevice", 0}}},
        {"Settings", "class C_OLKSettings", &OLK::TypeID::of<C_OLKSettings>, E_Policy::NoCopy, 0, "OLK.Settings()", "",
         {{"SetMicroEnable", 1}, {"GetMicroEnable", 0}, {"SetMicroStart", 1}, {"GetMicroStart", 0},
          {"SetMicroVolume", 1}, {"GetMicroVolume", 0}, {"SetSoundEnable", 1}, {"GetSoundEnable", 0},
          {"SetSoundVolume", 1}, {"GetSoundVolume", 0}, {"SetWebcamEnable", 1}, {"GetWebcamEnable", 0},
          {"SetWebcamStart", 1}, {"GetWebcamStart", 0}, {"GetHomeRefreshChange1", 0}, {"GetHomeRefreshChange2", 0},
          {"GetHomeRefreshDelay1", 0}, {"GetHomeRefreshDelay2", 0}, {"GetHomeRefreshDelay3", 0}, {"GetLanguage", 0}}},
        // ExcelBook and ExcelSheet: a sheet's constructor takes the library's types, no script class.
        {"ExcelBook", "class C_OLKExcelBook", &OLK::TypeID::of<C_OLKExcelBook>, E_Policy::NoCopy, 0, "OLK.ExcelBook()", "",
         {{"Load", 1}, {"LoadFromUserChosenFile", 0}, {"Save", 1}, {"SaveCurrent", 0}, {"SaveFromUserChosenFile", 0},
          {"GetSheet", 1}, {"GetSheetByName", 1}, {"GetName", 1}, {"GetSheetCount", 0}, {"CreateBook", 1}, {"AddSheet", 1}}},
        {"ExcelSheet", "class C_OLKExcelSheet", &OLK::TypeID::of<C_OLKExcelSheet>, E_Policy::NoCopy, 2, kExcelSheetMade, "1, 2",
         {{"ReadStr", 2}, {"WriteStr", 3}, {"ReadNum", 2}, {"WriteNum", 3}, {"ReadBool", 2}, {"WriteBool", 3}, {"ReadBlank", 2},
          {"WriteBlank", 2}, {"LastRow", 0}, {"LastCol", 0}, {"GetName", 0}, {"InsertRow", 2}, {"GetCellType", 2},
          {"IsFormula", 2}, {"ReadFormula", 2}, {"SetName", 1}, {"setColWidth", 2}, {"setRowHeight", 2}, {"SetCellFormat", 3}},
         "Unknown class OLK::TypeID<class QXlsx::Worksheet>::Name"},
        // The deployment editor (made outside a package: no folder, nothing read).
        {"Editor", "class C_OLKEditor", &OLK::TypeID::of<C_OLKEditor>, E_Policy::NoCopy, 0, "OLK.Editor()", "",
         {{"GetDeployments", 0}, {"AddDeployment", 1}, {"RemoveDeployment", 1}, {"SavePackageToFile", 2}, {"LoadPackageFromFile", 1}}},
        // History, RoomItem and RoomList.
        {"History", "class C_OLKHistory", &OLK::TypeID::of<C_OLKHistory>, E_Policy::NoCopy, 0, "OLK.History()", "",
         {{"Undo", 0}, {"Redo", 0}, {"CanUndo", 0}, {"CanRedo", 0}, {"StartChangeObject", 1}, {"EndChangeObject", 1},
          {"NewObject", 1}, {"DeleteObject", 1}, {"Clear", 0}}},
        {"RoomItem", "class C_OLKRoomItem", &OLK::TypeID::of<C_OLKRoomItem>, E_Policy::Default, 0, "OLK.RoomItem()", "",
         {{"GetID", 0}, {"GetName", 0}, {"GetDescription", 0}, {"GetDescription2", 0}, {"GetDescription3", 0},
          {"GetPosx", 0}, {"GetPosy", 0}, {"GetPosz", 0}, {"GetCity", 0}, {"GetCountry", 0}, {"GetLanguage", 0},
          {"GetOpener", 0}, {"GetActive", 0}, {"GetEnterer", 0}, {"GetOwner", 0}, {"GetAdmin", 0}, {"GetAnimator", 0},
          {"GetLinkCreator", 0}, {"GetSessionID", 0}, {"GetSessionPackage", 0}, {"GetSessionUsers", 0},
          {"GetSessionUsersName", 0}, {"GetSessionUsersAvatar", 0}, {"GetSessionUsersCount", 0}, {"GetCatalogs", 0},
          {"GetResFile", 0}, {"GetKind", 0}, {"GetOption", 0}, {"SetID", 1}, {"SetName", 1}, {"SetDescription", 1},
          {"SetDescription2", 1}, {"SetDescription3", 1}, {"SetResFile", 1}, {"SetPosx", 1}, {"SetPosy", 1},
          {"SetPosz", 1}, {"SetCity", 1}, {"SetCountry", 1}, {"SetLanguage", 1}, {"SetOpener", 1}, {"SetActive", 1},
          {"SetEnterer", 0}, {"SetOwner", 0}, {"SetSessionID", 1}, {"SetSessionPackage", 1}, {"SetSessionUsers", 1},
          {"SetSessionUsersName", 1}, {"SetSessionUsersAvatar", 1}, {"SetSessionUsersCount", 1}, {"SetCatalogs", 1},
          {"SetOption", 1}, {"Join", 2}, {"CreateLink", 3}, {"OpenAdmin", 0}, {"Refresh", 0}, {"NeedPassword", 0}}},
        {"RoomList", "class C_OLKRoomList", &OLK::TypeID::of<C_OLKRoomList>, E_Policy::Default, 0, "OLK.RoomList()", "",
         {{"at", 1}, {"takefirst", 0}, {"append", 1}, {"clear", 0}, {"empty", 0}, {"length", 0}, {"size", 0}, {"takelast", 0}}},
        // The resource wrappers Bitmap and Font, with the resource base's members.
        {"Bitmap", "class C_OLKBitmap", &OLK::TypeID::of<C_OLKBitmap>, E_Policy::NoCopyNoDestroy, 1, "OLK.Bitmap(0)", "0",
         {{"Initialize", 5}, {"InitializeRound", 5}, {"InitSubBitmap", 6}, {"InitPatch9Bitmap", 10}, {"GetWidth", 0},
          {"GetHeight", 0}, {"IsSubImage", 0}, {"GetSubrect", 0}, {"GetPatch9", 0}, {"DisableAlphaTest", 0},
          {"GetFileName", 0}, {"GetID", 0}, {"SetID", 1}, {"GetType", 0}, {"GetLocation", 0}}},
        {"Font", "class C_OLKFont", &OLK::TypeID::of<C_OLKFont>, E_Policy::NoCopyNoDestroy, 2, "OLK.Font('verdana', 12)",
         "'verdana', 12", {{"GetName", 0}, {"GetSize", 0}, {"GetID", 0}, {"SetID", 1}}},
        // The panels scripts make themselves, Webview and GUIEdit, with the common wrapper names.
        {"Webview", "class C_TGUIWebview", &OLK::TypeID::of<C_TGUIWebview>, E_Policy::NoCopy, 0, "OLK.Webview()", "",
         {{"SetUrl", 1}, {"GetUrl", 0}, {"LoadLocal", 1}, {"SetX", 1}, {"GetX", 0}, {"SetY", 1}, {"GetY", 0},
          {"SetWidth", 1}, {"GetWidth", 0}, {"SetHeight", 1}, {"GetHeight", 0}, {"SetVisible", 1}, {"GetVisible", 0}, {"GetDock", 0}, {"SetDock", 1}, {"SetMarginLeft", 1},
          {"SetMarginRight", 1}, {"SetMarginTop", 1}, {"SetMarginBottom", 1}, {"GetMarginLeft", 0}, {"GetMarginRight", 0},
          {"GetMarginTop", 0}, {"GetMarginBottom", 0}, {"GiveFocus", 0}}},
        {"GUIEdit", "class C_TGUIEdit", &OLK::TypeID::of<C_TGUIEdit>, E_Policy::NoCopy, 1, "OLK.GUIEdit(1)", "1",
         {{"GetText", 0}, {"SetText", 1}, {"SetPlaceholder", 1}, {"SetX", 1}, {"GetX", 0}, {"SetY", 1}, {"GetY", 0},
          {"SetWidth", 1}, {"GetWidth", 0}, {"SetHeight", 1}, {"GetHeight", 0}, {"SetVisible", 1}, {"GetVisible", 0}, {"GetDock", 0}, {"SetDock", 1}, {"SetMarginLeft", 1},
          {"SetMarginRight", 1}, {"SetMarginTop", 1}, {"SetMarginBottom", 1}, {"GetMarginLeft", 0}, {"GetMarginRight", 0},
          {"GetMarginTop", 0}, {"GetMarginBottom", 0}, {"GiveFocus", 0}}},
    };
    return s_rows;
}

// "1, 2, ..., n" (numbers: every argument type of these classes accepts one without raising).
QByteArray ArgumentList(int count)
{
    QByteArray list;
    // The separator goes in front of every number but the first, so 3 gives "1, 2, 3" and 0 gives
    // an empty text, which makes a call with empty parentheses.
    for (int i = 1; i <= count; ++i) list += (i > 1 ? ", " : "") + QByteArray::number(i);
    return list;
}

QString CountError(int given, int expected)
{
    // The markers are filled in order, first the number given, then the number expected:
    // CountError(5, 4) reads "given 5 -> expected 4". Swapped arguments would still compile, as
    // both are plain numbers.
    return QStringLiteral("Error number of arguments (given %1 -> expected %2)").arg(given).arg(expected);
}
}  // namespace

// Every call in the member loop is expected to end in an error: too many arguments, a wrong
// receiver, or a copy without an object. While the contract holds, no member's body runs, and so
// members such as Kick, StartLogin or ShowDialogBox can be listed without side effects. The
// constructors are different, since most of them do make an object here.
TEST(HubContract, EveryClassKeepsTheCommonForm)
{
    for (const S_TClassContract& row : Contracts()) {
        // Adds the class name to the message of every failure inside this pass; the expectations
        // are the same for all rows, so their texts alone would often not tell which class failed.
        SCOPED_TRACE(row.name);
        // A new state for each row keeps the global o and anything the constructor calls left
        // behind out of the next class.
        C_TValuesHarness harness;
        const QByteArray name(row.name);
        // Everything below needs o, so a failure here ends the test. That is the whole test, not
        // only this row: the classes after it are then not checked.
        ASSERT_EQ(harness.Run(QByteArray("o = ") + row.made), QString());
        EXPECT_TRUE(harness.Holds("OLK.type(o) == '" + name + "'"));
        // The description of the native class is the one stored under the script name.
        const OLK::TypeID type = row.type();
        // Compares the type name with the one in the row, in the form used by the error texts. For
        // the renderer this is "OLK::TypeID<class C_OLKRenderer>::Name".
        EXPECT_EQ(QByteArray(type.name), "OLK::TypeID<" + QByteArray(row.typeName) + ">::Name");
        OLK::ClassInfo* described = OLK::Manager::getInstance()->getClass(type);
        // Has to stop the test, because the next line reads through the pointer.
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(QByteArray(described->getName().c_str()), name);

        // The constructor: its arity, or the abstract-class error.
        if (row.constructorArity < 0) {
            // The blanks inside the parentheses and the one at the very end belong to the message
            // and are compared as well.
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "() end)"),
                      QStringLiteral("ClassInfo '%1' is abstract ( or doesn't have a constructor ) ").arg(QLatin1String(row.name)));
        } else if (row.constructorRaises) {
            // The count is right here, so the error comes from converting the arguments.
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "(" + row.constructorArguments + ") end)"),
                      QString::fromUtf8(row.constructorRaises));
            // Together with the call above, this shows the order of the two checks: the count is
            // looked at before the types. For the sheet, two arguments give the unknown-class
            // error, but none or three give the count error.
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "() end)"), CountError(0, row.constructorArity));
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "(" + ArgumentList(row.constructorArity + 1) + ") end)"),
                      CountError(row.constructorArity + 1, row.constructorArity));
        } else {
            // The result is checked for its class, so a constructor that raises nothing but
            // returns something else fails too.
            EXPECT_TRUE(harness.Holds("OLK.type(OLK." + name + "(" + row.constructorArguments + ")) == '" + name + "'"));
            if (row.constructorArity > 0) {
                // One argument more than the arity: the shortcut, with arity 1, is called with (1,
                // 2) and must report 2 given and 1 expected.
                EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "(" + ArgumentList(row.constructorArity + 1) + ") end)"),
                          CountError(row.constructorArity + 1, row.constructorArity));
            } else {
                // Without parameters extra arguments are ignored.
                EXPECT_TRUE(harness.Holds("OLK.type(OLK." + name + "(1)) == '" + name + "'"));
            }
        }

        for (const S_TMember& member : row.members) {
            // Nested in the trace of the class, so a failure names both the class and the member.
            SCOPED_TRACE(member.name);
            const QByteArray method(member.name);
            // One argument too many.
            EXPECT_EQ(harness.Eval("caught(function() return o:" + method + "(" + ArgumentList(member.arguments + 1) + ") end)"),
                      CountError(member.arguments + 1, member.arguments));
            // A receiver of another class, and none at all.
            const QByteArray arguments = member.arguments ? ", " + ArgumentList(member.arguments) : QByteArray();
            // The member is taken from the class table and called with a dot, so the first value
            // stands in for the receiver. The other arguments have the right count, which leaves
            // the receiver as the only thing wrong. SetSize of the renderer becomes
            // OLK.Renderer.SetSize(OLK.Color(1, 2, 3, 4), 1, 2).
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "." + method + "(OLK.Color(1, 2, 3, 4)" + arguments + ") end)"),
                      QStringLiteral("Invalid object for this method"));
            // A plain table is no object of any class; it must give the same text as an object of
            // the wrong one.
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "." + method + "({}" + arguments + ") end)"),
                      QStringLiteral("Invalid object for this method"));
            // A number as receiver, a value that cannot even be indexed like an object, ends in
            // the same error.
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "." + method + "(5" + arguments + ") end)"),
                      QStringLiteral("Invalid object for this method"));
            // A NoCopy class copies into a value without an object.
            if (row.policy != E_Policy::Default)
                EXPECT_EQ(harness.Eval("caught(function() return OLK.copy(o):" + method + "(" + ArgumentList(member.arguments) + ") end)"),
                          QStringLiteral("Invalid object for this method"));
        }
        // Each caught error must leave the Lua stack as it was. A value left behind by any of the
        // calls of this row would show here as a height above 0.
        EXPECT_EQ(lua_gettop(harness.L()), 0);
    }
}

// The hub registers its rows in the order the classes depend on being described; the rows not
// built yet are skipped. Read from the hub's own source: the order is its sequence of calls.
TEST(HubContract, RowsComeInTheirOrder)
{
    // The registration order of the script classes, by the class that registers each row.
    const QStringList order = {
        QStringLiteral("C_OLKSys"),         QStringLiteral("C_OLKApp"),         QStringLiteral("C_OLKSettings"),
        QStringLiteral("C_OLKRenderer"),    QStringLiteral("C_OLKSynchObject"), QStringLiteral("C_OLKSprite"),
        QStringLiteral("C_OLKSpriteStream"), QStringLiteral("C_OLKLayer"),      QStringLiteral("C_OLKSpline"),
        QStringLiteral("C_OLKLinkLine"),    QStringLiteral("C_OLKStabiline"),   QStringLiteral("C_OLKText"),
        QStringLiteral("C_OLKBitmap"),      QStringLiteral("C_OLKStream"),      QStringLiteral("C_OLKFont"),
        QStringLiteral("C_OLKSharedFile"),  QStringLiteral("C_TRoom"),          QStringLiteral("C_OLKShortcut"),
        QStringLiteral("C_OLKHand"),        QStringLiteral("C_OLKUser"),        QStringLiteral("C_OLKEventReceiver"),
        QStringLiteral("C_OLKHistory"),     QStringLiteral("C_OLKEditor"),
        // The script GUI classes, rows 24 to 39: the views and editors scripts make, at 37 and 38.
        QStringLiteral("C_TGUIWebview"),    QStringLiteral("C_TGUIEdit"),       QStringLiteral("C_OLKGUI"),
        QStringLiteral("C_OLKInput"),       QStringLiteral("C_OLKPackage"),     QStringLiteral("C_OLKRoomList"),
        QStringLiteral("C_OLKExcelBook"),   QStringLiteral("C_OLKExcelSheet"),
    };
    // The path is built from the source tree named in the environment, so the test needs the
    // sources and not only the built program.
    QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/plateform/client/olk/tscriptclasses.cpp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    // The line break in front ties the match to the start of a line, so an indented call of the
    // function is not taken for its definition.
    const qsizetype body = source.indexOf(QStringLiteral("\nvoid RegisterScriptClasses()"));
    // indexOf gives -1 when the text is missing. Without this stop, mid would start from the
    // beginning of the file and the search would cover text outside the function.
    ASSERT_GE(body, 0);
    QStringList rows;
    // The room is bound without a wrapper: its row is C_TRoom's.
    const QRegularExpression call(QStringLiteral("\\b(C_OLK\\w+|C_TRoom|C_TGUIWebview|C_TGUIEdit)::Register\\w+\\(\\);"));
    // The text is searched from the definition to the end of the file, and each match adds the
    // class name in front of the double colon. The list keeps the order of the calls and also
    // keeps repeats, which the loop below relies on.
    for (auto it = call.globalMatch(source.mid(body)); it.hasNext();) rows << it.next().captured(1);
    // The rows this tree has: every later one comes after every earlier one in the order.
    for (const char* built : {"C_OLKApp", "C_OLKSettings", "C_OLKRenderer", "C_OLKShortcut", "C_OLKInput", "C_OLKPackage",
                              "C_OLKHistory", "C_OLKRoomList", "C_TGUIWebview", "C_TGUIEdit"})
        EXPECT_TRUE(rows.contains(QLatin1String(built))) << built;
    // One less than the first valid place, so that the class at place 0 can pass the comparison.
    int last = -1;
    for (const QString& row : rows) {
        const int place = int(order.indexOf(row));
        // A class that is registered but not in the order list has the place -1. A new row
        // therefore has to be entered in the list above, at the place where it is registered.
        EXPECT_GE(place, 0) << row.toStdString() << " is not a row of the hub";
        // Strictly greater, so a class registered twice fails as well. With the renderer at place
        // 3 already seen, the settings at place 2 fail, while the gap between two places is free:
        // skipped classes raise nothing.
        EXPECT_GT(place, last) << row.toStdString() << " comes too early";
        // Keeps the highest place reached. After one class that came too early, the following ones
        // are still measured against the furthest row, not against the one that was out of order.
        last = std::max(last, place);
    }
}

// In a state of its own, without the controller's view, widget, input object or event
// manager: the classes answer nothing, and a shortcut says once why it never fires.
TEST(HubContract, WithoutTheViewOrTheInputObjectTheClassesAnswerNothing)
{
    // Both are objects of the process, not of the Lua state, so another test run earlier in the
    // same process may have made them. The cases below would then get real answers, and the test
    // is skipped instead of failing.
    if (C_TRendererView2DM::GetInstance() || C_TInput::GetInstance()) GTEST_SKIP() << "this process made a view or an input object";
    C_TValuesHarness harness;
    // Throws away what was logged while the harness was set up, so that the count at the end
    // covers the cases alone.
    harness.TakeLog();
    // The rows build on each other: r from the first is used by the next three, and rows with an
    // empty script only evaluate. The sizes set in the first row read back as 0x0, because without
    // a view there is nothing that could keep them. A search for one object gives nil, a search
    // for several gives an empty list rather than nil.
    RunValueCases(harness, {
                               {"r = OLK.Renderer(); r:SetSize(640, 480); r:SetWidth(5)", "r:GetWidth() .. 'x' .. r:GetHeight()", "0x0"},
                               {"m = r:GetScene()", "tostring(m[1]) .. tostring(m[16])", "nilnil"},
                               {"", "r:FindObject(400, 300, -1, nil, -1, 0)", "nil"},
                               {"", "r:FindNObjects(-1, 400, 300, -1, nil, -1, 0):lenght()", "0"},
                               {"", "OLK.Input():GetKeyModifier()", "0"},
                               {"s = OLK.Shortcut('Ctrl+S')", "OLK.type(s)", "Shortcut"},
                           });
    // Only messages that carry the constructor's name are kept, so other warnings from the same
    // rows do not disturb the count. The rows make a single shortcut, and two messages are
    // expected for it.
    const QStringList warnings = harness.TakeLog().filter(QStringLiteral("C_OLKShortcut::C_OLKShortcut()"));
    EXPECT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
}
