// Registration of this user's pictures and the memory check of their data.
#include "c_tbandwitdthmanager.h"
#include "timageencoding.h"
#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcepacketizer.h"
#include "tlog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {
// The JPG quality when the bandwidth manager is not there (its value at construction).
constexpr int kDefaultImageQuality = 92;

// PNG for a picture with alpha that stays small enough, else JPG at the room's quality.
QByteArray EncodeFull(const QImage& picture)
{
    // JPG has no alpha channel, so PNG is tried first for a picture that has one. When the PNG
    // comes out empty or above kMaxPngBytes, the JPG below is used and the transparency is lost.
    if (picture.hasAlphaChannel()) {
        QByteArray png = EncodePicture(picture, "PNG", -1);
        if (!png.isEmpty() && png.size() <= C_TResourceImageProvider::kMaxPngBytes) return png;
    }
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return EncodePicture(picture, "JPG", bandwidth ? bandwidth->GetImageCompression() : kDefaultImageQuality);
}

// Writes the bytes aside and renames them over the path: a short file never has its name.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    // The tests stop at the first failure. Without commit the QSaveFile drops its temporary file
    // when it is destroyed, and a file already at the path keeps its content.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// The factor that brings the larger side down to the cap.
double CapFactor(int width, int height)
{
    // Stays 1.0 when both sides fit, which callers read as not scaled. With a cap of C, a picture
    // of 2C by 4C first gets 0.5 from its width, then 0.25 from its height; the smaller factor
    // wins, so both sides end within the cap.
    double factor = 1.0;
    const int cap = C_TResourceImageProvider::kMaxSide;
    if (width > cap) factor = double(cap) / width;
    if (height > cap && double(cap) / height <= factor) factor = double(cap) / height;
    return factor;
}
}  // namespace

QByteArray C_TResourceImageProvider::EncodePreview(const QImage& picture, int width, int height)
{
    if (picture.isNull()) return QByteArray();
    // A quarter of each side: 800 by 600 becomes 200 by 150. The size is the caller's, not the
    // picture's own, and the aspect ratio is kept within that box.
    const QImage small = picture.scaled(width / 4, height / 4, Qt::KeepAspectRatio, Qt::FastTransformation);
    return EncodePicture(small, "JPG", kPreviewQuality);
}

// Takes ownership of the entry and replaces the one held for the id. Callers must not hold
// m_imageMutex through a locker of their own, as it is taken here.
void C_TResourceImageProvider::HoldImageData(quint32 id, C_TResourcePacketizer* entry, quint64 bytes)
{
    C_TMutexLocker lock(&m_imageMutex);
    if (I_TPacketizer* old = m_imageData.take(id)) {
        // Only a sending entry with its data in memory is subtracted from the total. The total is
        // unsigned, so it stops at 0 rather than wrapping round.
        if (old->GetKind() == I_TPacketizer::kPacketizer && old->IsInMemory()) {
            const quint64 size = old->GetDescription().m_dataSize;
            m_loadedBytes = m_loadedBytes > size ? m_loadedBytes - size : 0;
        }
        // m_uploads holds plain pointers to these entries, so the old one leaves the lists before
        // it is deleted.
        Unlist(old);
        delete old;
    }
    m_imageData.insert(id, entry);
    m_loadedBytes += bytes;
}

bool C_TResourceImageProvider::CopyToCache(const QString& source, const QString& path)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Copies in pieces of 1 << 20 bytes (1 MiB), so a large file is never held whole: 2.5 MiB
    // takes three reads. An empty read before the end is a read error, and cancelling then leaves
    // an existing file at the path untouched.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

bool C_TResourceImageProvider::GenerateTextureFromfiles(quint32 id, const QString& previewPath, const QString& filePath,
                                                        quint32& width, quint32& height, bool fullResolution)
{
    // The registrations of the manager are followed through this entry.
    TTRACE(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles(%1,%2,%3,%4)")
               .arg(id)
               .arg(previewPath, filePath, C_TCallTrace::Bool(fullResolution)));
    const QFileInfo info(filePath);
    if (!info.isFile()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                   + QStringLiteral(" does not exist"));
        return false;
    }
    if (info.size() == 0) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                   + QStringLiteral(" is empty"));
        return false;
    }
    // The header first: whatever else the file holds is never offered to the room as a picture.
    QImageReader header(filePath);
    // Read from the header without decoding. It may be invalid for a readable format, which is why
    // readability is tested on its own and the size is settled further down.
    QSize announced = header.size();
    const bool readable = header.canRead();
    if (!readable) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                   + QStringLiteral(" is not a picture"));
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (!announced.isValid()) {
        // A format whose header gives no size: the picture itself tells it.
        C_TMutexLocker lock(&m_imageMutex);
        announced = QImage::fromData(bytes).size();
    }
    if (!announced.isValid() || announced.isEmpty()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                   + QStringLiteral(" is not a picture"));
        return false;
    }

    // The mode as it stands before this picture is counted; CheckMemory below may change it, so
    // the end of the method asks again.
    const bool highMemory = C_TMain::Get() && C_TMain::Get()->IsHighMemoryMode();
    const double factor = CapFactor(announced.width(), announced.height());
    const bool scaled = factor < 1.0;
    QImage picture;
    if (scaled) {
        // No client decodes a picture this large: its data is the picture at its reported size.
        QImage full;
        {
            C_TMutexLocker lock(&m_imageMutex);
            full = QImage::fromData(bytes);
        }
        if (full.isNull()) {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                       + QStringLiteral(" is not a picture"));
            return false;
        }
        picture = full.scaled(int(full.width() * factor), int(full.height() * factor), Qt::IgnoreAspectRatio,
                              Qt::FastTransformation);
        bytes = EncodeFull(picture);
        if (bytes.isEmpty()) return false;
    }

    // Only an unscaled picture can be served from its file, and only in high memory mode when full
    // resolution is not asked for. A scaled one needs its bytes, because the file holds the larger
    // picture.
    C_TResourcePacketizer* entry = !scaled && !fullResolution && highMemory
                                       ? new C_TResourcePacketizer(id, s_TPacketDescription::kImageData, filePath)
                                       : new C_TResourcePacketizer(id, bytes);
    // Part of the cached file's name, so the entry has to be built before the cache is written.
    const QByteArray md5 = entry->GetDescription().m_md5;

    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    if (!m_downloadFolder.isEmpty()) {
        const QString cachePath = GetCachedFilePath(m_downloadFolder, id, md5);
        // The picture may be registered from the cache itself. RemoveCachedFiles would then delete
        // the very source, so both the removal and the copy are skipped. A cache file that does
        // not exist has an empty canonical path and never matches the source.
        const bool isCacheCopy = QFileInfo(cachePath).canonicalFilePath() == info.canonicalFilePath();
        bool copied = isCacheCopy;
        if (!isCacheCopy) {
            RemoveCachedFiles(m_downloadFolder, id);
            copied = scaled ? WriteWhole(cachePath, bytes) : CopyToCache(filePath, cachePath);
        }
        // A scaled picture keeps its own path, as the cache then holds only the reduced version. A
        // failed copy also leaves the path alone, and the registration goes on.
        if (copied && !scaled && resource && resource->IsFile()) {
            static_cast<C_TResourceLocalFile*>(resource)->SetPath(cachePath);
            resource->SetLocation(I_TResource::TLocal);
            TLOG1(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() > res ") + QString::number(id)
                  + QStringLiteral(" is now ") + cachePath);
        }
    }

    HoldImageData(id, entry, scaled ? quint64(bytes.size()) : quint64(info.size()));
    // Spares this picture, whose texture would otherwise be open to unloading while it is being
    // registered.
    CheckMemory(id);

    QFile preview(previewPath);
    // A preview file that opens is taken as it is, and width and height keep the caller's values.
    // Otherwise both are set to the reported size: with a cap of C, 2C by C gives C by C/2.
    if (!previewPath.isEmpty() && preview.open(QIODevice::ReadOnly)) {
        m_previews.insert(id, preview.readAll());
    } else {
        // Already decoded when the picture was scaled; only an unscaled one is decoded here.
        if (picture.isNull()) {
            C_TMutexLocker lock(&m_imageMutex);
            picture = QImage::fromData(bytes);
        }
        width = quint32(announced.width() * factor);
        height = quint32(announced.height() * factor);
        m_previews.insert(id, EncodePreview(picture, int(width), int(height)));
    }

    // Asked anew, since CheckMemory may just have turned the mode on. The data and preview are
    // held by now, so this succeeds without loading a texture.
    if (!fullResolution && C_TMain::Get() && C_TMain::Get()->IsHighMemoryMode()) return true;
    // The manager may have dropped it meanwhile (the memory check does not, but a picture may).
    resource = manager ? manager->GetMappedResource(id) : nullptr;
    // False here does not undo the registration: the entry and the preview stay in their tables.
    if (!resource) return false;
    if (id != C_TResourceManager::kPlaceholderLive)
        if (auto* image = dynamic_cast<C_TResourceImage*>(resource)) image->LoadFromData(bytes, true);
    return true;
}

// Registers a picture that has no file, at its own size and without the cap. The preview is stored
// before the resource is looked up, so it remains even when the id is not mapped and the answer is
// false.
bool C_TResourceImageProvider::GenerateTextureFromImage(quint32 id, const QImage& image, quint32& width,
                                                        quint32& height, bool fullResolution)
{
    width = quint32(qMax(0, image.width()));
    height = quint32(qMax(0, image.height()));
    const QByteArray preview = EncodePreview(image, image.width(), image.height());
    m_previews.insert(id, preview);
    const QByteArray full = EncodeFull(image);
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    if (!resource) return false;
    if (id != C_TResourceManager::kPlaceholderLive)
        if (auto* picture = dynamic_cast<C_TResourceImage*>(resource))
            picture->LoadFromData(fullResolution ? full : preview, fullResolution);
    // Built after the last early return, so it always reaches HoldImageData, which takes
    // ownership. The cache write may fail without consequence for the result, as the entry was
    // made from the bytes.
    auto* entry = new C_TResourcePacketizer(id, full);
    if (!m_downloadFolder.isEmpty())
        WriteWhole(GetCachedFilePath(m_downloadFolder, id, entry->GetDescription().m_md5), full);
    HoldImageData(id, entry, quint64(full.size()));
    CheckMemory(id);
    return true;
}

void C_TResourceImageProvider::CheckMemory()
{
    CheckMemory(0);
}

void C_TResourceImageProvider::CheckMemory(quint32 spare)
{
    C_TMain* main = C_TMain::Get();
    // High memory mode makes this a single pass: once set below, later calls return here until
    // something turns it off. Outside a meeting nothing is unloaded.
    if (!main || !main->IsInAMeeting() || main->IsHighMemoryMode()) return;
    if (m_loadedBytes <= main->GetTextureMemoryBudget()) return;
    main->SetHighMemoryMode(true);
    main->LogHighMemoryMode();
    TLOG1(QStringLiteral("C_TResourceImageProvider::CheckMemory() Too high memory > Remove all not seen texture from memory"));
    C_TResourceManager* manager = Manager();
    // Copies the ids under the lock and releases it before any texture is unloaded. Each pass
    // takes a fresh copy and looks every id up again, so a picture gone meanwhile is met as null.
    auto ids = [this] {
        C_TMutexLocker lock(&m_imageMutex);
        return m_imageData.keys();
    };
    QString removed;
    // First pass: pictures not marked as seen. Those whose UnloadTexture answers true are
    // collected for the log line.
    for (quint32 id : ids()) {
        if (id == spare) continue;
        C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
        auto* image = resource && resource->GetType() == I_TResource::TBitmap ? dynamic_cast<C_TResourceImage*>(resource)
                                                                              : nullptr;
        if (!image || image->IsSeen()) continue;
        if (image->UnloadTexture()) removed += QString::number(id) + QStringLiteral(", ");
    }
    if (!removed.isEmpty())
        TLOG1(QStringLiteral("C_TResourceImageProvider::CheckMemory() ") + removed + QStringLiteral(" removed."));
    else
        TLOG1(QStringLiteral("C_TResourceImageProvider::CheckMemory() No resource removed"));
    TLOG1(QStringLiteral("C_TResourceImageProvider::CheckMemory()  Try to unload all hidden texture"));
    // Second pass: seen pictures too. It relies on UnloadTexture to keep a texture that is still
    // needed.
    for (quint32 id : ids()) {
        if (id == spare) continue;
        C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
        if (resource && resource->GetType() == I_TResource::TBitmap)
            if (auto* image = dynamic_cast<C_TResourceImage*>(resource)) image->UnloadTexture();
    }
}
