// The save and load facade of the controller: the table written into the current save's
// folder, its export, the project loads and the save handed over through "toLoad.lock", and
// the autosave worker of a table.
#include "c_tmain.h"

#include "c_tautosave.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tdesktop.h"
#include "c_titemmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tpermaroomexporter.h"
#include "c_trendererview2dm.h"
#include "c_tresourcemanager.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tlog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QUrl>

#include <limits>

namespace {

const QString kSaveToLoadFile = QStringLiteral("toLoad.lock");
// The hand-over file holds one path; anything longer than a path can be is no hand-over.
constexpr qint64 kMaxSaveToLoadBytes = 4096;

// The path "toLoad.lock" hands over, empty when there is none or it is unusable. The file is
// removed in every case; a folder of that name is left alone.
QString TakeSaveToLoad(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    if (!info.isFile()) {
        TLOG_ERROR(QStringLiteral("C_TMain::CheckSaveToLoad() ") + path + QStringLiteral(" is not a file"));
        return QString();
    }
    QByteArray bytes;
    bool tooLong = false;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.read(kMaxSaveToLoadBytes + 1);
            tooLong = bytes.size() > kMaxSaveToLoadBytes;
        }
    }
    if (!QFile::remove(path)) TLOG_ERROR(QStringLiteral("C_TMain::CheckSaveToLoad() cannot remove ") + path);
    if (tooLong) {
        TLOG_ERROR(QStringLiteral("C_TMain::CheckSaveToLoad() ") + path + QStringLiteral(" holds no path: too long"));
        return QString();
    }
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0) {
        TLOG_ERROR(QStringLiteral("C_TMain::CheckSaveToLoad() ") + path + QStringLiteral(" holds no path: not UTF-8"));
        return QString();
    }
    return text;
}

}  // namespace

bool C_TMain::SaveTable()
{
    if (!m_saveManager) return false;
    C_TSave* save = m_saveManager->GetCurrentSave();
    const QString folder = save ? save->GetFolder() : QString();
    // Without a folder the files would land in the working directory.
    if (folder.isEmpty()) {
        TLOG_ERROR(QStringLiteral("C_TMain::SaveTable() no save folder"));
        return false;
    }

    const quint64 id = save->m_originId != 0 ? save->m_originId : save->m_id;
    if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(QStringLiteral("SAVE_TABLE"), QString::number(id, 16));
    // The controller makes its managers as these classes.
    auto* resources = m_resourceManager;
    auto* items = m_itemManager;
    if (resources) resources->SendSaveProgressTotal();

    // Each part is written whatever the others gave.
    TLOG1(QStringLiteral("C_TMain::SaveTable() Saving items..."));
    const bool itemsSaved = items && items->Save(folder);
    TLOG1(QStringLiteral("C_TMain::SaveTable() Saving Resources..."));
    const bool resourcesSaved = resources && resources->Save(folder);
    TLOG1(QStringLiteral("C_TMain::SaveTable() Saving view..."));
    // A table without its view file still reopens: the view's result does not count.
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->SaveView(folder);
    TLOG1(QStringLiteral("C_TMain::SaveTable() Saving chat..."));
    C_TChatInstance* chat = m_chatManager ? m_chatManager->GetRoomChat() : nullptr;
    const bool chatSaved = !chat || chat->Save(folder);
    return itemsSaved && resourcesSaved && chatSaved;
}

bool C_TMain::ExportTable(const QString& folder)
{
    m_exportPath = folder;
    C_TSave* save = m_saveManager ? m_saveManager->GetCurrentSave() : nullptr;
    if (!save) {
        TLOG_ERROR(QStringLiteral("C_TMain::ExportTable() no current save"));
        return false;
    }
    // The save's name is free text: it names a file in the folder and never a path.
    save->WriteSessionReport(folder + QLatin1Char('/') + SanitizeFileName(save->m_name) +
                             QCoreApplication::translate("NoluCore", "_informations.txt"));
    const bool exported = C_TPermaRoomExporter(folder, save->m_name, QString()).Export();
    // The folder is shown only when it holds the export.
    const QUrl url = QUrl::fromLocalFile(folder);
    if (exported && !url.isEmpty()) C_TDesktop::Get()->OpenUrl(url);
    return exported;
}

bool C_TMain::LoadProject(int projectId, const QString& creationName, const QString& package)
{
    if (!m_saveManager) return false;
    const QString id = QString::number(projectId);
    if (const C_TSave* save = m_saveManager->GetSave(static_cast<quint32>(projectId))) {
        if (!save->m_project) {
            TLOG_ERROR(QStringLiteral("C_TMain::LoadProject() Save ") + id + QStringLiteral("is not a project"));
            return false;
        }
        // The update step loads it.
        m_pendingProjectId = projectId;
        return true;
    }
    if (creationName.isEmpty()) {
        TLOG_ERROR(QStringLiteral(" C_TMain::LoadProject() project ") + id +
                   QStringLiteral(" does not exist and no creationName has been given"));
        return false;
    }
    if (!m_saveManager->CreateNewSaveWithID(static_cast<quint64>(static_cast<qint64>(projectId)), creationName))
        return false;
    if (C_TSave* created = m_saveManager->GetCurrentSave()) created->m_package = package;
    SetMeetingRequest(package, QString());
    return true;
}

bool C_TMain::InternalLoadProject(int projectId)
{
    const QString id = QString::number(projectId);
    TLOG1(QStringLiteral("C_TMain::InternalLoadProject ") + id);
    m_pendingProjectId = 0;
    const quint32 key = static_cast<quint32>(projectId);
    C_TSave* save = m_saveManager ? m_saveManager->GetSave(key) : nullptr;
    if (!save) {
        TLOG_ERROR(QStringLiteral("C_TMain::LoadProject() Save ") + id + QStringLiteral(" is invalid"));
        return false;
    }
    if (!save->m_project) {
        TLOG_ERROR(QStringLiteral("C_TMain::LoadProject() Save ") + id + QStringLiteral("is not a project"));
        return false;
    }
    if (m_saveManager->LoadSave(key, false)) {
        LoadMainPackage();
        return true;
    }
    // A broken descriptor: each backup in turn, from the newest on.
    const QString backups = save->GetFolder() + QStringLiteral("Backup/");
    for (int first = 0;;) {
        const int restored = save->TryABackup(backups, first);
        if (m_saveManager->LoadSave(key, false)) {
            LoadMainPackage();
            return true;
        }
        // Only later copies are tried: an index that does not move on ends the search.
        if (restored < first || restored == std::numeric_limits<int>::max()) break;
        first = restored + 1;
    }
    TLOG_ERROR(QStringLiteral("C_TMain::LoadProject() Load ") + id + QStringLiteral(" fails"));
    return false;
}

QString C_TMain::CheckSaveToLoad()
{
    if (m_inTable) return QString();
    if (m_pendingProjectPath.isEmpty()) {
        if (C_TPathManager* paths = C_TPathManager::GetInstance())
            m_pendingProjectPath = TakeSaveToLoad(paths->GetUserDataFolder() + kSaveToLoadFile);
    }
    if (!m_pendingProjectPath.isEmpty() && m_saveManager) {
        quint32 key = static_cast<quint32>(m_pendingProjectId);
        if (key == 0) key = m_saveManager->AddCustomSaveToSaveList(m_pendingProjectPath, true);
        if (key != C_TSaveManager::kInvalidKey && m_saveManager->LoadSave(key, true)) LoadMainPackage();
    }
    m_pendingProjectPath.clear();
    m_pendingProjectId = 0;
    return QString();
}

void C_TMain::SetMeetingRequest(const QString& package, const QString& text)
{
    m_meetingRequestPackage = package;
    m_meetingRequestText = text;
    SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::LOADING, QString());
}

void C_TMain::StartAutosave()
{
    if (m_autoSave) {
        TLOG_ERROR(QStringLiteral("AUTOSAVE NOT DELETE !!!"));
        // Deleting a worker whose thread still runs would end the process.
        m_autoSave->StopAndWait();
        delete m_autoSave;
    }
    // Started by the update step once the table's session runs.
    m_autoSave = new C_TAutoSave();
}
