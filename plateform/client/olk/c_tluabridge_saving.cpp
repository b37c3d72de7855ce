// The saving globals: an item exported for the user (a note's text as a file of the day's
// export folder, anything else as a picture, with the room's banner, to the window and the
// clipboard) and an item duplicated as a new picture through the drop handling. Each body
// runs after the shared frame (debug line, count test) of c_tluabridge_globals.cpp.
#include "c_olksynchobject.h"
#include "c_olktext.h"
#include "c_tclock.h"
#include "c_tdesktop.h"
#include "c_tdropfile.h"
#include "c_titem.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tproperty.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "tfileutils.h"
#include "titemexporttext.h"
#include "tlog.h"
#include "i_tadmingui.h"
#include "tscriptglobals.h"
#include "twatermark.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QUrl>

#include <lua.hpp>

namespace BridgeSaving {
QString Tr(const char* text)
{
    return QCoreApplication::translate("NoluCore", text);
}

// The note book's "m_edit" text, or empty.
QString NoteBookText(C_TItem* item)
{
    C_OLKSynchObject* object = item->GetSynchObject(true);
    const auto* edit = object ? dynamic_cast<const C_OLKText*>(object->GetMemberTexts().Get("m_edit")) : nullptr;
    return edit ? ExportFileText(edit->GetText()) : QString();
}

// The text of the last text member, empty ones included.
QString StickyNoteText(const C_TItem* item)
{
    QString text;
    for (I_TItem* member : item->GetMembers()) {
        const auto* own = dynamic_cast<const C_TItem*>(member);
        if (own && own->GetType() == C_TItem::TypeText) text = ExportTextOf(own);
    }
    return ExportFileText(text);
}

// Writes the text as "<folder><name>__hh_mm_ss[_n].txt" in a file of its own, never over an
// existing one, and opens the folder. A file that cannot be made is skipped silently; the
// folder opens all the same.
void WriteNoteFile(const QString& name, QString text)
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    const QString folder = paths->GetExportFolder();
    const QString base = folder + name + QLatin1Char('_') +
                         QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toString(QStringLiteral("_hh_mm_ss"));
    CreatePath(folder);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Far more than one second's exports; it only bounds the search.
    constexpr int kMaxNumber = 100000;
    for (int number = 1; number <= kMaxNumber; ++number) {
        const QString path = base + (number == 1 ? QString() : QLatin1Char('_') + QString::number(number)) + QStringLiteral(".txt");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The local 8-bit encoding is UTF-8 here.
            file.write(text.toUtf8());
            file.close();
            break;
        }
        if (!QFileInfo::exists(path)) break;
    }
    C_TDesktop::Get()->OpenUrl(QUrl::fromLocalFile(folder));
}

// The scene object brought up to date and rendered with its rotation; empty without a sprite.
QPixmap Render(C_TSceneObject* object)
{
    C_TScene* scene = object->GetScene();
    if (scene) scene->Update(0);
    C_TRendererDisplay* display = scene ? scene->GetDisplay() : nullptr;
    if (!display)
        if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) display = view->GetDisplay();
    return display ? display->RenderSceneObject(object) : QPixmap();
}

void ExportPicture(C_TSceneObject* object)
{
    QPixmap picture = Render(object);
    TLOG1(QStringLiteral("TSaveObject pixmap done."));
    C_TMain* main = C_TMain::Get();
    const quint8 secrecy = main && main->GetRoom() ? main->GetRoom()->GetSecrecy() : 0;
    if (secrecy != C_TRoom::kSecrecyNone) picture = QPixmap::fromImage(DrawWatermark(ExportWatermarkFor(secrecy), picture.toImage()));
    TLOG1(QStringLiteral("TSaveObject call UI."));
    if (main) main->SaveScreenshotToGUI(I_TAdminGUI::SCREENSHOT_SAVE, picture);
    TLOG1(QStringLiteral("TSaveObject put in clipboard."));
    // A program without a GUI application has no clipboard.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::clipboard()->setPixmap(picture);
}
}  // namespace BridgeSaving

// [item] -> []
int C_TLUABridge::TSaveObject(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSaveObject()"));
    if (!item) return 0;
    C_TSceneObject* object = item->GetSceneObject();
    const QString name = item->GetClass();
    TLOG1(QStringLiteral("TSaveObject class ") + name);
    if (name == QLatin1String("NoteBook") || name == QLatin1String("NoteBook2")) {
        // A "NoteBook" has no text to export.
        const QString text = name == QLatin1String("NoteBook2") ? BridgeSaving::NoteBookText(item) : QString();
        if (!text.isEmpty()) BridgeSaving::WriteNoteFile(BridgeSaving::Tr("NoteBook"), text);
    } else if (name == QLatin1String("Postit")) {
        const QString text = BridgeSaving::StickyNoteText(item);
        if (!text.isEmpty()) BridgeSaving::WriteNoteFile(BridgeSaving::Tr("Note"), text);
    } else if (object) {
        BridgeSaving::ExportPicture(object);
    }
    return 0;
}

// [item] -> []
int C_TLUABridge::TDupplicateObject(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TDupplicateObject()"));
    C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    if (!object) return 0;
    const QImage image = BridgeSaving::Render(object).toImage();
    C_TMain* main = C_TMain::Get();
    // The drop handling owns its copy from here and decides whether the table takes it.
    if (C_TDropfile* drops = main ? main->GetDropManager() : nullptr) drops->DropImage(image, true);
    return 0;
}
