// The clipboard, image, folder and sharing globals: the system clipboard, images of resources
// for the window, screenshots, the file picker and the workbook dialog, the export and demo
// folders, the capture devices, the main window's panels and high-definition document pages.
// Each body runs after the shared frame (debug line, count test) of c_tluabridge_globals.cpp.
// None waits for the user: the picker and the dialog answer later through the drop object.
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tdesktop.h"
#include "c_tdropfile.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "c_tprompt.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_troomchat.h"
#include "c_ttexture.h"
#include "c_tvideomanager.h"
#include "i_tadmingui.h"
#include "i_tpackagemanager.h"
#include "i_tvideocapturedevice.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "tscriptglobals.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>

#include <lua.hpp>

// No body raises a Lua error: the only value pushed is TIsPanelContactVisible's boolean.
namespace DesktopGlobals {
// The workbook the demo folder receives from the package.
const char kDemoWorkbook[] = "Excel_Import.xlsx";
// Bytes copied at a time into the demo folder.
constexpr qint64 kCopyChunk = 64 * 1024;

I_TAdminGUI* Gui()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetGUI() : nullptr;
}

C_TDropfile* Drops()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetDropManager() : nullptr;
}

// Qt's clipboard needs the GUI application; a core-only process has none.
QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

void ScriptError(const QString& text)
{
    if (I_TLog* log = C_TLogFile::GetInstance()) log->LogScriptError(text);
}

// Steps 1 to 3 shared by TPutImageInClipboard and TSaveImage: the picture of the bitmap
// resource of argument 1 (its root's whole picture for a sub-image), or null with the
// function's line.
QPixmap ResourcePicture(lua_State* L, const char* function)
{
    const quint32 id = LuaGetItemNumber(L, 1);
    const QString prefix = QLatin1String(function);
    C_TMain* main = C_TMain::Get();
    C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    C_TResource* resource = nullptr;
    if (resources) {
        // The manager answers a placeholder picture for a number it does not hold (after its
        // warning for a number of the shared range): a script naming none gets its line.
        if (resources->HasResource(id))
            resource = resources->GetMappedResource(id);
        else
            resources->GetResource(id);
    }
    if (!resource) {
        ScriptError(prefix + QStringLiteral(" resource ") + QString::number(id) + QStringLiteral(" is NULL"));
        return QPixmap();
    }
    auto* image = dynamic_cast<C_TResourceImage*>(resource);
    if (resource->GetType() != I_TResource::TBitmap || !image) {
        ScriptError(prefix + QStringLiteral(" resource ") + QString::number(id) + QStringLiteral(" is not an image"));
        return QPixmap();
    }
    const C_TTexture* texture = image->GetPixmap();
    if (!texture || texture->isNull()) {
        ScriptError(prefix + QStringLiteral(" texture ") + QString::number(id) + QStringLiteral(" is NULL"));
        return QPixmap();
    }
    return QPixmap(*texture);
}

// Copies through a temporary file beside the target, which replaces the old file only once
// the whole copy is written: a missing source or a failed write keeps the user's file.
bool CopyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    return in.error() == QFileDevice::NoError && out.commit();
}
}  // namespace DesktopGlobals

using namespace DesktopGlobals;

// [text] -> []
int C_TLUABridge::TPutStringInClipboard(lua_State* L)
{
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 1, &length);
    QClipboard* clipboard = Clipboard();
    if (clipboard) clipboard->setText(QString::fromUtf8(bytes ? bytes : "", int(qMin<size_t>(length, INT_MAX))));
    return 0;
}

// [resource id] -> []
int C_TLUABridge::TPutImageInClipboard(lua_State* L)
{
    const QPixmap picture = ResourcePicture(L, "TPutImageInClipboard()");
    if (picture.isNull()) return 0;
    if (QClipboard* clipboard = Clipboard()) clipboard->setPixmap(picture);
    return 0;
}

// [resource id] -> []
int C_TLUABridge::TSaveImage(lua_State* L)
{
    const QPixmap picture = ResourcePicture(L, "TSaveImage()");
    if (picture.isNull()) return 0;
    if (I_TAdminGUI* gui = Gui()) gui->SaveScreenshot(I_TAdminGUI::SCREENSHOT_SAVE, picture);
    return 0;
}

// [] -> []
int C_TLUABridge::TTakeScreenShot(lua_State*)
{
    if (C_TDropfile* drops = Drops()) drops->ScheduleScreenShot();
    return 0;
}

// [] -> []: what it is to choose is not settled, so it does nothing.
int C_TLUABridge::TChooseAFille(lua_State*)
{
    return 0;
}

// [] -> []
int C_TLUABridge::TShowMemebersUI(lua_State*)
{
    C_TMain* main = C_TMain::Get();
    C_TChatManager* chats = main ? main->GetChatManager() : nullptr;
    C_TChatInstance* roomChat = chats ? chats->GetRoomChat() : nullptr;
    if (roomChat) emit roomChat->EditMembers();
    return 0;
}

// [flag] -> []
int C_TLUABridge::TSetOptionVisible(lua_State* L)
{
    const bool visible = lua_toboolean(L, 1) != 0;
    if (I_TAdminGUI* gui = Gui()) gui->MessageFromCore(TGuiMessage::CORE_SHOW_TABLE_PAGE, visible ? 1 : 0, QString());
    return 0;
}

// [] -> []
int C_TLUABridge::TOpenImageFolder(lua_State*)
{
    C_TDropfile* drops = Drops();
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!drops || !paths) return 0;
    {
        QSettings store(QString::fromLatin1(C_TDropfile::kPickerOrganisation),
                        QString::fromLatin1(C_TDropfile::kPickerApplication));
        store.setValue(QStringLiteral("last_path"), GetPicturesLocation());
        store.setValue(QStringLiteral("title_translation"), QCoreApplication::translate("NoluCore", "Select an image"));
        store.sync();
    }
    drops->StartFilePicker(paths->GetAppFolder() + QLatin1String(C_TDropfile::kPickerProgram));
    return 0;
}

// [] -> []
int C_TLUABridge::TExcelFileChosenByUser(lua_State*)
{
    C_TDropfile* drops = Drops();
    if (!drops) return 0;
    // The drop object lives to the end of the program; the pointer only guards its very end.
    QPointer<C_TDropfile> target(drops);
    C_TPrompt::Get()->ChooseFile(QCoreApplication::translate("NoluCore", "Select source file"), GetDocumentsLocation(),
                                 QStringLiteral("Excel (*.xlsm *.xlsx)"), [target](const QString& path) {
                                     if (target) target->UserHasChosenExcelFile(path);
                                 });
    return 0;
}

// [] -> []
int C_TLUABridge::TOpenExportFolder(lua_State*)
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return 0;
    const QUrl url = QUrl::fromLocalFile(paths->GetExportFolder());
    if (!url.isEmpty()) C_TDesktop::Get()->OpenUrl(url);
    return 0;
}

// [] -> []
int C_TLUABridge::TOpenDemoFolder(lua_State*)
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return 0;
    const QString folder = paths->GetDocumentsFolder() + QStringLiteral("Demo/");
    CreatePath(folder);
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    const QString source =
        paths->GetPackageFolder(package ? package->GetInternalName() : QString()) + QLatin1String(kDemoWorkbook);
    if (!CopyReplacing(source, folder + QLatin1String(kDemoWorkbook)))
        TLOG_WARNING(QStringLiteral("TOpenDemoFolder() > cannot copy ") + source);
    C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(folder));
    return 0;
}

// [on, device, width, height] -> []
int C_TLUABridge::ZErizeWebcam(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return 0;
    const bool on = lua_toboolean(L, 1) != 0;
    // The controller cuts the size to 16 bits.
    main->EnableWebcam(on, LuaGetInt(L, 2), LuaGetInt(L, 3), LuaGetInt(L, 4));
    return 0;
}

// [kind, on, device, width, height] -> []
int C_TLUABridge::ZErizeCustomDevice(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    C_TVideoManager* video = main ? main->GetVideoManager() : nullptr;
    I_TVideoCaptureDevice* device = video ? video->GetDevice(LuaGetInt(L, 1)) : nullptr;
    if (!device) return 0;
    if (!lua_toboolean(L, 2)) {
        device->StopCapture();
        return 0;
    }
    const qint16 width = qint16(LuaGetInt(L, 4));
    const qint16 height = qint16(LuaGetInt(L, 5));
    if (width > 0 && height > 0) device->StartCapture(quint32(LuaGetInt(L, 3)), width, height);
    return 0;
}

// [] -> [whether the contact panel's chats are shown]
int C_TLUABridge::TIsPanelContactVisible(lua_State* L)
{
    I_TAdminGUI* gui = Gui();
    lua_pushboolean(L, gui && gui->IsContactPanelVisible());
    return 1;
}

// [item id, page counted from 1] -> []
int C_TLUABridge::TExtractHDPage(lua_State* L)
{
    if (C_TDropfile* drops = Drops()) drops->RequestHDPage(LuaGetItemNumber(L, 1), LuaGetInt(L, 2));
    return 0;
}
