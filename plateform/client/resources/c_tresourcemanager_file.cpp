// The resource file "res.nolu" of a saved table: the shared pictures from files, each as its
// synchronised form, beside the copies their own Save writes into the folder.
#include "c_tresourcemanager.h"

#include "c_tcalltrace.h"
#include "c_tfilestore.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tsavemanager.h"
#include "c_tsynchresource.h"
#include "s_tguiprogress.h"
#include "tcontactservertick.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kResFileName = QStringLiteral("res.nolu");
const QByteArray kResFileVersion = QByteArrayLiteral("5.2\n");
constexpr int kResFileMaxRecord = 0xFFFF;
// The owner a saved form is made for when there is no local user.
constexpr quint64 kResFilePassingOwner = 666;
// Files of 0.12 and later store a name relative to the save folder.
constexpr quint32 kResFileRelativeMinor = 12;

void ResFileSendProgress(int done, int total)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    const QString text = S_TGuiProgress(done, total).ToText();
    // A clone saves on a worker thread, where the window may only be reached by a queued call.
    if (!IsGuiThread()) main->SendToGUIAsynch(TGuiMessage::CORE_PROGRESS, text);
    else main->SendToGUI(TGuiMessage::CORE_PROGRESS, 1, text);
}

void ResFileUpdateHash(const QString& path)
{
    C_TMain* main = C_TMain::Get();
    if (C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr) saves->UpdateHashFile(path);
}

quint16 ResFileReadU16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint16(quint8(bytes[at + 1])) << 8));
}

quint32 ResFileReadU32(const QByteArray& bytes, int at)
{
    return quint32(quint8(bytes[at])) | (quint32(quint8(bytes[at + 1])) << 8)
           | (quint32(quint8(bytes[at + 2])) << 16) | (quint32(quint8(bytes[at + 3])) << 24);
}

// A record's id without decoding it: after the format byte (1, 2 or 3), or in the first four
// bytes of older records; 0 when the record is too short to hold one.
quint32 ResFileRecordID(const QByteArray& record)
{
    const quint8 first = quint8(record[0]);
    if (first >= 1 && first <= 3) return record.size() >= 5 ? ResFileReadU32(record, 1) : 0;
    return record.size() >= 4 ? ResFileReadU32(record, 0) : 0;
}

// A stored name that climbs out of the folder, on either separator.
bool ResFileClimbs(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return path.split(separators).contains(QStringLiteral(".."));
}

// The file lies inside the folder once "." and ".." are resolved and links followed.
bool ResFileInside(const QString& canonicalFolder, const QString& path)
{
    if (canonicalFolder.isEmpty()) return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return !canonical.isEmpty() && canonical.startsWith(prefix);
}

// The same name with "_low_res" before its extension, the extension kept as written: the
// preview copy is written with the case of its format ("_low_res.JPG").
QString ResFileLowResName(const QString& path)
{
    const QString base = GetFileBaseName(path);
    const QString name = GetFileName(path);
    return GetFileDirectory(path) + base + QStringLiteral("_low_res") + name.mid(base.size());
}

}  // namespace

// ---- save -------------------------------------------------------------------------------

bool C_TResourceManager::Save(const QString& folder)
{
    // The table's save is checked to call this once per folder.
    TTRACE(QStringLiteral("C_TResourceManager::Save(%1)").arg(folder));
    // 1. Written aside and renamed over the old file: a failed write leaves it whole.
    const QString path = folder + kResFileName;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        TLOG_ERROR(QStringLiteral(" C_TResourceManager::Save() > cannot open ") + path + QStringLiteral(": ")
                   + file.errorString());
        return false;
    }
    I_TFileStore* store = C_TFileStore::Get();
    // 2.
    bool written = store->Write(file, kResFileVersion);

    // 3. The map is ordered by id. A clone is this thread's own copy.
    QList<C_TResourceImage*> pictures;
    for (auto it = m_resources.constBegin(); it != m_resources.constEnd(); ++it)
        if (IsSharedLocalImage(it.key(), it.value())) pictures.append(static_cast<C_TResourceImage*>(it.value()));

    // 4.
    const int total = kSaveProgressPerPicture * int(pictures.size());
    ResFileSendProgress(0, total);
    const quint64 localUser = GetLocalUserID();
    const quint64 owner = localUser ? localUser : kResFilePassingOwner;

    // 5.
    int done = 0;
    for (C_TResourceImage* picture : qAsConst(pictures)) {
        if (written) {
            // The record names the copy in the folder; the running table keeps its own path.
            const QString path = picture->GetPath();
            const bool foreign = picture->HasForeignPath();
            picture->Save(folder);
            C_TSynchResource* item = picture->ToSynchItem(owner);
            picture->SetPath(path);
            if (foreign) picture->MarkForeignPath();
            // A sub-picture is written as a picture of its own: its copy holds its part alone.
            if (item->GetParentID() != 0) {
                item->SetParentID(0);
                QByteArray rect = item->GetData(C_TSynchResource::kEntryImage);
                if (rect.size() >= 4) {
                    rect.replace(0, 4, QByteArray(4, '\0'));
                    item->SetEntry(C_TSynchResource::kEntryImage, rect);
                }
            }
            item->Release();
            const QByteArray record = item->Serialize();
            delete item;
            if (record.size() > kResFileMaxRecord) {
                // Its length would wrap, and every later record would be misread.
                TLOG_ERROR(QStringLiteral(" C_TResourceManager::Save() > res ") + QString::number(picture->GetID())
                           + QStringLiteral(" left out of the resource file: its record of ")
                           + QString::number(record.size()) + QStringLiteral(" bytes does not fit"));
            } else {
                QByteArray entry;
                entry.reserve(2 + record.size());
                entry.append(char(record.size() & 0xFF));
                entry.append(char(record.size() >> 8));
                entry.append(record);
                written = store->Write(file, entry);
            }
        }
        done += kSaveProgressPerPicture;
        ResFileSendProgress(done, total);
    }

    // 6. The hash list names the file that is there after the rename.
    if (!written || !file.commit()) {
        file.cancelWriting();
        TLOG_ERROR(QStringLiteral(" C_TResourceManager::Save() > cannot write ") + path + QStringLiteral(": ")
                   + file.errorString());
        return false;
    }
    ResFileUpdateHash(path);
    return true;
}

// ---- load -------------------------------------------------------------------------------

bool C_TResourceManager::Load(const QString& folder)
{
    // The unplugged open of a saved table is checked to read the resources before the items.
    TTRACE(QStringLiteral("C_TResourceManager::Load(%1)").arg(folder));
    // 1.
    RunContactServerTick();

    // 2.
    QFile file(folder + kResFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral(" C_TResourceManager::Load() > cannot open ") + file.fileName() + QStringLiteral(": ")
                   + file.errorString());
        return false;
    }

    // 3.
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    quint32 major = 0, minor = 0, build = 0;
    ParseVersion(QString::fromUtf8(line), major, minor, build);
    const bool relative = major > 0 || minor >= kResFileRelativeMinor;
    const QByteArray data = file.readAll();
    file.close();

    const QString canonicalFolder = QDir(folder).canonicalPath();
    const quint64 localUser = GetLocalUserID();
    // 4.
    int at = 0;
    while (at + 2 < data.size()) {
        // 4.1, 4.2.
        const int length = ResFileReadU16(data, at);
        at += 2;
        if (length == 0 || length > data.size() - at) continue;
        // 4.3.
        const QByteArray record = data.mid(at, length);
        at += length;
        const quint32 id = ResFileRecordID(record);
        // The file holds shared pictures only: no record may take id 0, a system id or a
        // local name's id.
        if (!IsUserDefinedID(id)) {
            TLOG_WARNING(QStringLiteral(" C_TResourceManager::Load() > record of res ") + QString::number(id)
                         + QStringLiteral(" has no shared id, skipped"));
            continue;
        }
        // 4.4. The resource there stays as it is.
        if (ItemExists(id) || m_resources.contains(id)) {
            TLOG1(QStringLiteral(" C_TResourceManager::Load() > loading an already existing resources ")
                  + QString::number(id) + QStringLiteral(" - should not happen, maybe save is bad"));
            continue;
        }
        // 4.5.
        I_TSynchItem* item = NewItem();
        auto* form = static_cast<C_TSynchResource*>(item);
        if (!form->Deserialize(record) || form->GetID() != id) {
            TLOG1(QStringLiteral(" C_TResourceManager::Load() > record of res ") + QString::number(id)
                  + QStringLiteral(" cannot be read, skipped"));
            delete item;
            continue;
        }
        form->ForceOwner(localUser);
        // 4.6.
        C_TResource* resource = C_TResource::CreateFromSynchItem(this, form);
        if (!resource) {
            delete item;
            continue;
        }
        // Save writes pictures from files only; any other kind would be published with a
        // path nobody checked.
        if (!resource->IsFile() || resource->GetType() != I_TResource::TBitmap
            || resource->GetLocation() != I_TResource::TLocal) {
            TLOG_WARNING(QStringLiteral(" C_TResourceManager::Load() > res ") + QString::number(id)
                         + QStringLiteral(" is not a picture from a file, skipped"));
            delete resource;
            delete item;
            continue;
        }
        // 4.7.
        auto* picture = static_cast<C_TResourceImage*>(resource);
        picture->SetOwner(localUser);
        Insert(id, picture);
        const auto drop = [this, id]() {
            C_TMutexLocker lock(&m_mutex);
            if (C_TResource* held = m_resources.take(id)) DeleteHeld(held);
        };

        // 4.8.
        picture->SetNoMask(true);
        const QString stored = picture->GetPath();
        TLOG1(QStringLiteral(" C_TResourceManager::Load() > ") + stored);
        if (relative) {
            if (ResFileClimbs(stored)) {
                TLOG_ERROR(QStringLiteral(" C_TResourceManager::Load() > ") + stored
                           + QStringLiteral(" is outside the save folder."));
                drop();
                delete item;
                continue;
            }
            QString full = folder + stored;
            if (stored.isEmpty() || !QFileInfo(full).isFile()) {
                TLOG1(QStringLiteral(" C_TResourceManager::Load() > ") + full
                      + QStringLiteral(" does not exist, try low res."));
                full = ResFileLowResName(full);
            }
            picture->SetPath(full);
        }
        // 4.8.4, 4.8.5.
        const QString source = picture->GetPath();
        if (source.isEmpty() || !QFileInfo(source).isFile()) {
            TLOG_ERROR(QStringLiteral(" C_TResourceManager::Load() > ") + source + QStringLiteral(" does not exist."));
            drop();
            delete item;
            continue;
        }
        // Whatever the version, the picture's bytes are served to the room: only a file of
        // the saved table may give them.
        if (!ResFileInside(canonicalFolder, source)) {
            TLOG_ERROR(QStringLiteral(" C_TResourceManager::Load() > ") + stored
                       + QStringLiteral(" is outside the save folder."));
            drop();
            delete item;
            continue;
        }
        QString copy;
        C_TPathManager* paths = C_TPathManager::GetInstance();
        if (paths) {
            const QString destination = paths->GetGeneratedFileName(source) + GetFileExtension(source);
            if (QFile::copy(source, destination)) {
                copy = destination;
                picture->SetPath(destination);
                picture->SetLocation(I_TResource::TLocal);
            }
        }
        // 4.8.6. A file the provider refuses (not a picture) is not published.
        if (m_imageProvider) {
            quint32 width = 0;
            quint32 height = 0;
            if (!m_imageProvider->GenerateTextureFromfiles(id, QString(), picture->GetPath(), width, height, false)) {
                drop();
                if (!copy.isEmpty()) QFile::remove(copy);
                delete item;
                continue;
            }
        }
        // 4.9, 4.10.
        PublishResource(picture, nullptr, false);
        delete item;
    }
    RunContactServerTick();
    // 5.
    return true;
}
