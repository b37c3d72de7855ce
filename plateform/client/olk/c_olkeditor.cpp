/*
 * Keeps a list of named deployments for the running package and one text file for each, all in
 * that package's folder. The constructor fixes the folder and loads the list; adding and removing
 * then change only the list in memory, and SavePackageToFile writes it back together with a text.
 * Scripts count positions from 1, while the list and the file names count from 0. Both kinds of
 * file are written through WriteWhole.
 */
#include "c_olkeditor.h"

#include "c_tfilestore.h"
#include "c_tpackage.h"
#include "i_tfilestore.h"
#include "i_tpackagemanager.h"
#include "slb.h"
#include "tlog.h"

#include <QFile>
#include <QSaveFile>

#include <cjson/cJSON.h>

namespace {
// Ends in a slash so that file names can be appended directly. An empty path stays empty: adding
// the slash would turn it into the root folder.
QString RunningPackageFolder()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    if (!package) return QString();
    QString folder = package->GetPath();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

const char kListFile[] = "deploys.json";
}  // namespace

// The folder must be set before the list is loaded from it. It is not looked up again, so an
// Editor stays with the package that was current when it was made.
C_OLKEditor::C_OLKEditor() : m_folder(RunningPackageFolder())
{
    LoadDeployments();
}

C_OLKStringList C_OLKEditor::GetDeployments() const
{
    return m_deployments;
}

int C_OLKEditor::AddDeployment(QString name)
{
    // A known name gives its existing position instead of a second entry: with "x", "a" in the
    // list, adding "a" finds index 1 and returns 2. A new name goes last, so the new size is its
    // position.
    const int index = m_deployments.indexOf(name);
    if (index >= 0) {
        TLOG_WARNING(QStringLiteral("C_OLKEditor::AddDeployment() ") + name + QStringLiteral(" already exisits"));
        return index + 1;
    }
    m_deployments << name;
    return m_deployments.size();
}

void C_OLKEditor::RemoveDeployment(int position)
{
    // A position outside the list is ignored without a log line.
    if (position >= 1 && position <= m_deployments.size()) m_deployments.removeAt(position - 1);
}

void C_OLKEditor::SavePackageToFile(int position, QString text)
{
    // The list is saved before the position is checked, so a call with a bad position still stores
    // earlier additions and removals.
    SaveDeployments();
    // Widened before subtracting, since the lowest int minus 1 would overflow. Position 0 is
    // logged as -1.
    const qint64 index = qint64(position) - 1;
    if (position < 1 || position > m_deployments.size()) {
        TLOG_ERROR(QStringLiteral("C_OLKEditor::SaveDeployments() deployement ") + QString::number(index) +
                   QStringLiteral(" does not exist"));
        return;
    }
    const QString path = TextFile(int(index));
    if (!WriteWhole(path, text.toUtf8()))
        TLOG_ERROR(QStringLiteral("C_OLKEditor::SaveDeployments() cannot open ") + path + QStringLiteral(" for writting"));
}

// An empty result can mean a bad position, a file that does not open or an empty file; only the
// first two are logged.
QString C_OLKEditor::LoadPackageFromFile(int position) const
{
    if (position < 1 || position > m_deployments.size()) {
        TLOG_ERROR(QStringLiteral("C_OLKEditor::LoadPackageFromFile() deployement ") + QString::number(qint64(position) - 1) +
                   QStringLiteral(" does not exist"));
        return QString();
    }
    QFile file(TextFile(position - 1));
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_OLKEditor::LoadPackageFromFile() cannot open ") + file.fileName() +
                   QStringLiteral(" for reading"));
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

void C_OLKEditor::LoadDeployments()
{
    QFile file(m_folder + QLatin1String(kListFile));
    // A list file that cannot be opened is no error: the list just starts empty.
    if (m_folder.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    cJSON* root = cJSON_ParseWithLength(bytes.constData(), size_t(bytes.size()));
    // Malformed text parses to null, which is not an array either, so this test catches both;
    // cJSON_Delete accepts null.
    if (!cJSON_IsArray(root)) {
        TLOG_ERROR(QStringLiteral("C_OLKEditor::LoadDeployments() invalid json"));
        cJSON_Delete(root);
        return;
    }
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, root)
    {
        // A bad entry is logged and skipped, and the remaining names still load.
        if (cJSON_IsString(entry) && entry->valuestring)
            m_deployments << QString::fromUtf8(entry->valuestring);
        else
            TLOG_ERROR(QStringLiteral("C_OLKEditor::LoadDeployments() invalid string in array"));
    }
    cJSON_Delete(root);
}

void C_OLKEditor::SaveDeployments() const
{
    const QString path = m_folder + QLatin1String(kListFile);
    cJSON* array = cJSON_CreateArray();
    for (const QString& name : m_deployments) cJSON_AddItemToArray(array, cJSON_CreateString(name.toUtf8().constData()));
    char* printed = cJSON_Print(array);
    // The text is copied here because the printed buffer is freed on the next line.
    const QByteArray bytes = printed ? QByteArray(printed) : QByteArray();
    cJSON_free(printed);
    cJSON_Delete(array);
    // The folder test keeps an empty folder from turning the path into a bare file name in the
    // working directory.
    if (m_folder.isEmpty() || !printed || !WriteWhole(path, bytes))
        TLOG_ERROR(QStringLiteral("C_OLKEditor::SaveDeployments() cannot open ") + path + QStringLiteral(" for writting"));
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the previous file as it was.
bool C_OLKEditor::WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    I_TFileStore* store = C_TFileStore::Get();
    if (!store || !store->Write(file, bytes)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString C_OLKEditor::TextFile(int index) const
{
    // Takes the index from 0: script position 3 is index 2, hence deploys_2.json.
    return m_folder + QStringLiteral("deploys_") + QString::number(index) + QStringLiteral(".json");
}

// SaveDeployments is not bound, so a script stores the list only through SavePackageToFile.
void C_OLKEditor::RegisterScriptClass()
{
    OLK::Class<C_OLKEditor, OLK::Instance::NoCopy>("Editor")
        .constructor()
        .set("GetDeployments", &C_OLKEditor::GetDeployments)
        .set("AddDeployment", &C_OLKEditor::AddDeployment)
        .set("RemoveDeployment", &C_OLKEditor::RemoveDeployment)
        .set("SavePackageToFile", &C_OLKEditor::SavePackageToFile)
        .set("LoadPackageFromFile", &C_OLKEditor::LoadPackageFromFile);
}
