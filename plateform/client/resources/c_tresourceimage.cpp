/*
 * Holds a picture as a counted texture with an optional bit mask, or as a rectangle of another
 * image that holds them. A root gets its pixels from its file, from received bytes (a quarter-size
 * preview first, the full picture later), from a QImage or from a tinted copy of its former
 * parent. Loading from file, bytes or QImage ends in OnTextureLoaded, which derives the size, the
 * mask and the live and changed flags from the texture. Sub-images pass loading, use and release
 * on to their root, so these states are shared between all parts of one picture. Saving copies the
 * file when there is one and encodes the pixels otherwise.
 */
#include "c_tresourceimage.h"

#include "c_tbandwitdthmanager.h"
#include "c_tbitmask.h"
#include "c_tmain.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tsavemanager.h"
#include "c_tsynchresource.h"
#include "c_ttexture.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tlog.h"

#include <QBitmap>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

namespace {
const QString kImageEmptyPath = QStringLiteral("#empty#");
// Eight 16-bit numbers take 16 bytes, and two one-byte flags follow.
constexpr int kImageEntryBytes = 18;
// The JPG quality when the bandwidth manager is not there (its value at construction).
constexpr int kImageDefaultQuality = 92;

// One side over the limit is enough. A reader that cannot tell the size gives an invalid QSize of
// -1 by -1, which passes here; LoadRessource therefore tests the decoded picture again.
bool ImageTooBig(const QSize& size)
{
    return size.width() > C_TResourceImage::kMaxSize || size.height() > C_TResourceImage::kMaxSize;
}

// Clamps where a plain cast would wrap: 70000 is stored as 65535, not as 4464.
quint16 ImageStored(int value)
{
    return quint16(qBound(0, value, 0xFFFF));
}

// "nores.png" beside the program, wherever the user started it from.
QString ImageNoResourcePath()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return folder + QStringLiteral("/nores.png");
}

// Cuts the corners of a picture that asks for rounding (scripts' pictures), wherever its
// pixels came from.
void RoundCorners(QPixmap& texture, qint16 cornerRounding)
{
    if (cornerRounding <= 0 || texture.isNull()) return;
    // A 64 by 20 picture with a rounding of 16 gets min(16, min(32, 10)) = 10.
    const int rounding = qMin<int>(cornerRounding, qMin(texture.width() / 2, texture.height() / 2));
    QBitmap corners(texture.size());
    // A new QBitmap has undefined content. Clearing sets it to color0, which setMask makes
    // transparent, so just the painted shape stays visible.
    corners.clear();
    QPainter painter(&corners);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    // The rounding is a radius in pixels (hence the cap at half the smaller side), not the
    // percentage the old drawRoundRect read it as, which cut a 16-pixel rounding of a 64-pixel
    // picture to 5 pixels.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(texture.size())), rounding, rounding, Qt::AbsoluteSize);
    // Painting on the bitmap must be finished before it is used as a mask.
    painter.end();
    texture.setMask(corners);
}

// Gives back one reference to the texture and one to the mask; callers may pass null for either.
void ReleaseImagePicture(C_TResourceManager* manager, C_TTexture* texture, C_TBitMask* mask)
{
    if (manager) {
        manager->ReleaseTexture(texture, mask);
        return;
    }
    // Without a manager nothing defers: the last holder frees at once.
    if (texture && texture->Release() <= 0) delete texture;
    if (mask && mask->Release() <= 0) delete mask;
}
}  // namespace

C_TResourceImage::C_TResourceImage(C_TResourceManager* manager, qint32 location) : C_TResourceLocalFile(manager, location)
{
    m_type = TBitmap;
    m_changed = false;
    m_inUse = false;
    m_releaseRequested = false;
    m_live = false;
}

C_TResourceImage::C_TResourceImage(C_TResourceManager* manager, const C_TResourceImage* source)
    : C_TResourceLocalFile(manager, source ? source->GetLocation() : TLocal)
{
    m_type = TBitmap;
    m_changed = false;
    m_inUse = false;
    m_releaseRequested = false;
    if (!source) return;
    m_path = source->m_path;
    m_owner = 0;
    // A copy of a sub-image hangs on the same root as its source, never on the sub-image itself.
    // No texture or mask is taken over here: the copy reaches them through this parent, which must
    // outlive it.
    m_parent = source->m_parent ? source->m_parent : const_cast<C_TResourceImage*>(source);
    m_x = source->m_x;
    m_y = source->m_y;
    m_width = source->m_width;
    m_height = source->m_height;
    m_border1 = source->m_border1;
    m_border2 = source->m_border2;
    m_border3 = source->m_border3;
    m_border4 = source->m_border4;
    m_reducedCopies = source->m_reducedCopies;
    m_spriteFlag = source->m_spriteFlag;
    m_preview = source->m_preview;
    m_loadFailed = source->m_loadFailed;
    m_changed = source->m_changed.load();
    m_live = source->m_live;
    m_releaseRequested = source->m_releaseRequested;
    m_inUse = source->m_inUse;
    m_color = source->m_color;
    m_seen = source->m_seen;
    // Its path is the source's, foreign or not.
    m_foreignPath = source->m_foreignPath;
}

C_TResourceImage::~C_TResourceImage()
{
    ReleasePicture();
}

// Clearing both pointers makes a second call do nothing, so the destructor gives no reference back
// twice.
void C_TResourceImage::ReleasePicture()
{
    if (m_texture || m_bitMask) ReleaseImagePicture(m_manager, m_texture, m_bitMask);
    m_texture = nullptr;
    m_bitMask = nullptr;
}

// One step is enough, because the copying constructor links a copy straight to the source's root.
C_TResourceImage* C_TResourceImage::Root()
{
    return m_parent ? m_parent : this;
}

const C_TResourceImage* C_TResourceImage::Root() const
{
    return m_parent ? m_parent : this;
}

bool C_TResourceImage::IsLive() const
{
    return Root()->m_live;
}

bool C_TResourceImage::IsInUse() const
{
    return Root()->m_inUse;
}

// Reads this object's own flag, not the root's: LoadFromData raises it on each sub-image
// separately, so each one reports the new picture itself.
bool C_TResourceImage::TakeChanged()
{
    if (!m_changed.load()) return false;
    // A full picture keeps reporting its change; a preview and a change-once image once.
    if (m_preview || m_changeOnce) m_changed.store(false);
    return true;
}

// Ending the use only asks for the release; the root stays in use until TakeRelease confirms it. A
// new use in between cancels the request, and ending a use that never began does nothing.
void C_TResourceImage::SetInUse(bool inUse)
{
    C_TResourceImage* root = Root();
    if (inUse) {
        root->m_inUse = true;
        root->m_releaseRequested = false;
    } else if (root->m_inUse) {
        root->m_releaseRequested = true;
    }
}

// Second half of SetInUse(false): returns true once per request and only then ends the use, after
// which UnloadTexture may drop the picture.
bool C_TResourceImage::TakeRelease()
{
    C_TResourceImage* root = Root();
    if (!root->m_releaseRequested) return false;
    root->m_releaseRequested = false;
    root->m_inUse = false;
    return true;
}

C_TSynchResource* C_TResourceImage::ToSynchItem(quint64 user) const
{
    C_TSynchResource* item = C_TResourceLocalFile::ToSynchItem(user);
    QByteArray entry(kImageEntryBytes, '\0');
    char* at = entry.data();
    // Little-endian whatever the machine: x at byte 0, y at 2, width at 4, height at 6 and the
    // borders from 8 to 15. FromSynchItem reads in this same order, so both must change together.
    for (quint16 value : {m_x, m_y, m_width, m_height, m_border1, m_border2, m_border3, m_border4}) {
        qToLittleEndian<quint16>(value, at);
        at += 2;
    }
    entry[16] = char(m_reducedCopies ? 1 : 0);
    entry[17] = char(m_spriteFlag ? 1 : 0);
    item->SetEntry(C_TSynchResource::kEntryImage, entry);
    // A sub-image names its root, so that a copy is a sub-image of the copied root too.
    if (m_parent) item->SetParentResource(m_parent->GetID());
    return item;
}

// The path is read before the image entry is checked. With an entry shorter than 18 bytes the
// result is false and the rectangle keeps its values, but the path may already be the new one.
bool C_TResourceImage::FromSynchItem(const C_TSynchResource* form)
{
    if (!form) return false;
    ReadPathEntry(form);
    C_TSynchResource::S_TReader reader(form->GetData(C_TSynchResource::kEntryImage));
    if (!reader.Has(kImageEntryBytes)) return false;
    m_x = reader.Scalar<quint16>();
    m_y = reader.Scalar<quint16>();
    m_width = reader.Scalar<quint16>();
    m_height = reader.Scalar<quint16>();
    m_border1 = reader.Scalar<quint16>();
    m_border2 = reader.Scalar<quint16>();
    m_border3 = reader.Scalar<quint16>();
    m_border4 = reader.Scalar<quint16>();
    // Any byte other than 0 counts as set and is stored as 1.
    m_reducedCopies = reader.Scalar<quint8>() ? 1 : 0;
    m_spriteFlag = reader.Scalar<quint8>() ? 1 : 0;
    return true;
}

void C_TResourceImage::RequestData()
{
    if (m_parent) {
        m_parent->RequestData();
        return;
    }
    // Only a preview whose full data is still due has something to ask for. The provider is tried
    // first, and the manager is asked when it cannot give the picture.
    if (!m_live || !m_preview) return;
    C_TResourceImageProvider* provider = m_manager ? m_manager->GetImageProvider() : nullptr;
    if (provider && provider->CanGiveResource(this, true))
        provider->LoadFullTexture(m_id);
    else if (m_manager)
        m_manager->RequestResource(m_id);
}

// Shares the picture instead of copying pixels. Size and flags of the other image stay as they
// are, and an image without a picture leaves the other one without one too.
void C_TResourceImage::CopyTextureTo(C_TResource* other) const
{
    auto* image = other && other->GetType() == TBitmap ? dynamic_cast<C_TResourceImage*>(other) : nullptr;
    if (!image || image == this) return;
    // The other image gets references of its own, so either of the two can release the picture
    // first.
    if (m_texture) m_texture->AddRef();
    if (m_bitMask) m_bitMask->AddRef();
    image->ReleasePicture();
    image->m_texture = m_texture;
    image->m_bitMask = m_bitMask;
}

C_TResource* C_TResourceImage::Clone(C_TResourceManager* target) const
{
    C_TResource* clone = C_TResourceLocalFile::Clone(target);
    auto* image = clone && clone->GetType() == TBitmap ? dynamic_cast<C_TResourceImage*>(clone) : nullptr;
    if (!image) return clone;
    // Save needs this flag for the low-res file name, and PartOfRoot for its scale.
    image->m_preview = m_preview;
    // A root without a readable file hands its pixels over as a QImage, since Save would have
    // nothing to copy; a foreign path counts as no file. Reading the QPixmap belongs on the GUI
    // thread, so such a clone is made there.
    if (!m_parent && m_texture && !m_texture->isNull()) {
        const QString fullPath = m_foreignPath ? QString() : GetFullPath();
        if (fullPath.isEmpty() || !QFileInfo(fullPath).isFile()) image->m_image = m_texture->toImage();
    }
    return clone;
}

// ---- pictures

C_TTexture* C_TResourceImage::GetPixmap()
{
    C_TResourceImage* root = Root();
    // Loads on first use. The result can be null, for instance after a failed load or while live
    // data has not arrived, and it is borrowed: no reference is added for the caller.
    root->LoadRessource();
    return root->m_texture;
}

C_TBitMask* C_TResourceImage::GetBitMask()
{
    // Tested before loading, so asking an image without a mask does not read its file.
    if (m_noMask || (m_parent && m_parent->m_noMask)) return nullptr;
    C_TResourceImage* root = Root();
    root->LoadRessource();
    return root->m_bitMask;
}

// Loads only when neither side is known. If just the width is unset the answer is -1; if both are
// still unset after loading, the unset value itself comes back.
int C_TResourceImage::GetWidth()
{
    if (m_width == kUnset && m_height == kUnset) LoadRessource();
    if (m_width == kUnset && m_height != kUnset) return -1;
    return m_width;
}

int C_TResourceImage::GetHeight()
{
    if (m_width == kUnset && m_height == kUnset) LoadRessource();
    if (m_height == kUnset && m_width != kUnset) return -1;
    return m_height;
}

// Reads a root's file at most once: an existing texture, an earlier failure or live data ends the
// call early.
void C_TResourceImage::LoadRessource()
{
    // A sub-image shows its root's picture.
    if (m_parent) {
        m_parent->LoadRessource();
        return;
    }
    // Another user's path is never opened.
    if (m_texture || m_loadFailed || m_live || m_foreignPath) return;
    const QString fullPath = GetFullPath();
    if (fullPath.isEmpty()) return;
    TLOG3(QStringLiteral("C_TResourceImage::LoadRessource() Loading img ") + fullPath);

    // A missing file is replaced by the "nores.png" picture for reading, but only the empty path
    // keeps that texture at the end.
    const bool missing = !QFileInfo(fullPath).isFile();
    QImageReader reader(missing ? ImageNoResourcePath() : fullPath);
    // The size the header gives, before anything is decoded: the file may have been written
    // from another user's bytes, and a header may claim gigabytes.
    const QSize announced = reader.size();
    bool tooBig = ImageTooBig(announced);
    if (tooBig) {
        // The announced size is kept, clamped to 16 bits, although nothing is decoded.
        m_width = ImageStored(announced.width());
        m_height = ImageStored(announced.height());
    } else {
        m_texture = new C_TTexture(true);
        // The image's own reference, which ReleasePicture gives back later. UnloadTexture relies
        // on it when it looks for a count of 1.
        m_texture->AddRef();
        *m_texture = QPixmap::fromImage(reader.read());
        // Must come before OnTextureLoaded, which builds the mask from the alpha channel;
        // otherwise the cut corners would still count as opaque.
        RoundCorners(*m_texture, m_cornerRounding);
        OnTextureLoaded();
        // Comes after OnTextureLoaded because it tests the size set there.
        BuildReducedTextures();
        // Catches a picture whose header gave no size and so passed the first test.
        tooBig = ImageTooBig(m_texture->size());
    }
    if (tooBig) {
        TLOG_ERROR(QStringLiteral("C_TResourceImage::LoadRessource() Too big size ") + m_path);
    } else if (!missing) {
        TLOG2(QStringLiteral("C_TResourceImage::LoadRessource() Loading img ") + m_path + QStringLiteral(" OK"));
        return;
    }
    // The placeholder image keeps "nores.png"; any other ends without a texture, once.
    if (m_path == kImageEmptyPath && !tooBig) return;
    TLOG_ERROR(QStringLiteral("C_TResourceImage::LoadRessource() Loading img ") + m_path + QStringLiteral(" failed"));
    if (m_texture) {
        // No manager is passed, so the texture created above is freed at once and not deferred.
        ReleaseImagePicture(nullptr, m_texture, nullptr);
        m_texture = nullptr;
    }
    // Later calls stop at this flag instead of trying the file again each time the picture is
    // asked for.
    m_loadFailed = 1;
}

// Takes bytes as a preview or as the full picture. Without a texture either is accepted; over a
// preview only the full picture is; over a full picture nothing is. A sub-image just clears its
// live flag, since the pixels belong to its root.
void C_TResourceImage::LoadFromData(const QByteArray& data, bool full)
{
    m_live = false;
    if (m_parent) return;
    const bool upgrade = m_texture && m_preview && full;
    // Neither a preview nor a full picture replaces a full picture. A second preview (an
    // answer to this client's own ask) leaves the shown one live: its full data is still due.
    if (m_texture && !upgrade) {
        m_live = m_preview != 0;
        return;
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Refused before decoding. A preview already shown stays, but the live flag is off by now, so
    // RequestData no longer asks for the full picture.
    if (ImageTooBig(reader.size())) {
        TLOG_ERROR(QStringLiteral("C_TResourceImage::LoadFromData() Too big size ") + QString::number(m_id));
        return;
    }
    QImage picture = reader.read();
    if (upgrade && picture.isNull()) {
        // Bytes that decode to nothing never replace the preview shown.
        TLOG_ERROR(QStringLiteral("C_TResourceImage::LoadFromData() Bad data ") + QString::number(m_id));
        // The full data is still due, so RequestData can ask for it again.
        m_live = true;
        return;
    }
    if (upgrade) {
        TLOG1(QStringLiteral("Updating to high res texture ") + QString::number(m_id));
        // The preview goes only now that its replacement has been decoded.
        ReleasePicture();
    }
    m_texture = new C_TTexture(full);
    m_texture->AddRef();
    *m_texture = QPixmap::fromImage(std::move(picture));
    // Only the full picture is cut, and before the mask is built from it.
    if (full) RoundCorners(*m_texture, m_cornerRounding);
    // Must be set before OnTextureLoaded, which takes the size factor and the live flag from it.
    m_preview = full ? 0 : 1;
    OnTextureLoaded();
    // Sub-pictures show this picture: their scene objects must take the new texture too.
    if (!m_manager) return;
    // A root keeps no list of its parts, so the manager's resources are searched for images whose
    // parent is this one.
    for (quint32 id : m_manager->GetResourceIDs()) {
        C_TResource* resource = m_manager->GetMappedResource(id);
        auto* sub = resource && resource->GetType() == TBitmap ? dynamic_cast<C_TResourceImage*>(resource) : nullptr;
        if (sub && sub->m_parent == this) sub->m_changed = true;
    }
}

// Replaces the picture with one made in memory. The old mask goes with the old texture, and
// OnTextureLoaded builds a new one unless masks are off.
void C_TResourceImage::SetImage(const QImage& image)
{
    ReleasePicture();
    m_texture = new C_TTexture(QPixmap::fromImage(image));
    m_texture->AddRef();
    OnTextureLoaded();
    // Set after OnTextureLoaded, which would overwrite it. It keeps LoadRessource away from the
    // file.
    m_live = true;
}

// Turns a sub-image into a root that owns a tinted copy of its part. The image must have a parent
// with a picture; otherwise no pixels change.
void C_TResourceImage::SetColor(const QColor& color, bool overlay)
{
    // The colour ends in the pixels.
    m_color = color;
    m_color = QColor();
    if (!m_parent) {
        TLOG_ERROR(QStringLiteral("C_TResourceImage::SetColor() need a ressource to apply color"));
        return;
    }
    C_TTexture* source = m_parent->GetPixmap();
    if (!source || source->isNull()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImage::SetColor() cannot get image fro res ") + QString::number(m_parent->GetID()));
        return;
    }
    // The rectangle is clipped to the source; 0xFFFF reaches to the source's edge.
    const QRect sourceRect(QPoint(0, 0), source->size());
    // An unset width on a source 100 pixels wide with x at 30 gives 70.
    const int width = m_width == kUnset ? sourceRect.width() - m_x : m_width;
    const int height = m_height == kUnset ? sourceRect.height() - m_y : m_height;
    const QRect cropRect = QRect(m_x, m_y, width, height).intersected(sourceRect);
    // QImage::copy of an empty rectangle copies the whole picture: a rectangle wholly outside
    // the source gives an empty picture instead.
    const QImage crop = cropRect.isEmpty()
                            ? QImage()
                            : source->toImage().copy(cropRect).convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // An empty crop gives a null image here; painting is skipped and the image ends with size 0 by
    // 0.
    QImage result(crop.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (!result.isNull()) {
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, crop);
        // White means no tint, so only the colour's alpha is applied below. Otherwise SourceIn
        // replaces the colours and keeps the shape's alpha, while Overlay blends the tint with the
        // colours already there.
        if ((color.rgb() & 0xFFFFFFu) != 0xFFFFFFu) {
            painter.setCompositionMode(overlay ? QPainter::CompositionMode_Overlay : QPainter::CompositionMode_SourceIn);
            painter.fillRect(result.rect(), QColor(color.red(), color.green(), color.blue()));
        }
        // DestinationIn multiplies the alpha already there by the colour's: an alpha of 128 leaves
        // about half the opacity.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(result.rect(), QColor(0, 0, 0, color.alpha()));
        painter.end();
        // An opaque fill in Overlay mode also covers pixels that had no alpha. In the
        // premultiplied format such a pixel is exactly 0, so it can be found in the crop and
        // cleared again.
        if (overlay) {
            // What was fully transparent in the crop stays so.
            for (int y = 0; y < crop.height(); ++y) {
                const QRgb* in = reinterpret_cast<const QRgb*>(crop.constScanLine(y));
                QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
                for (int x = 0; x < crop.width(); ++x)
                    if (in[x] == 0) out[x] = 0;
            }
        }
    }
    // A root of its own now, without a mask.
    ReleasePicture();
    m_parent = nullptr;
    // The new picture holds just the cut part, so the rectangle starts at its corner.
    m_x = 0;
    m_y = 0;
    m_width = ImageStored(result.width());
    m_height = ImageStored(result.height());
    // OnTextureLoaded is not called, as it would build a mask.
    m_texture = new C_TTexture(QPixmap::fromImage(result));
    m_texture->AddRef();
}

// The folder must end with a separator, because file names are appended to it directly. Images
// with an existing file are copied as they are; sub-images and images without a file are encoded.
// The path changes only after success.
bool C_TResourceImage::Save(const QString& folder)
{
    const QString id = QString::number(m_id);
    // A foreign path is never opened: such a picture is written from memory.
    const QString fullPath = m_foreignPath ? QString() : GetFullPath();
    QString name;
    QString destination;
    if (!m_parent && !fullPath.isEmpty() && QFileInfo(fullPath).isFile()) {
        const QString extension = GetFileExtension(fullPath);
        name = id + extension;
        // For a preview with id 12 and a .png file the destination is "12_low_res.png", while the
        // name kept as path is "12.png".
        destination = folder + (m_preview ? id + QStringLiteral("_low_res") + extension : name);
        // An existing destination is kept.
        if (!QFileInfo::exists(destination)) QFile::copy(fullPath, destination);
        // The result of the copy is not read; what counts is that the destination exists, whether
        // new or from an earlier save.
        if (!QFileInfo(destination).isFile()) {
            TLOG_ERROR(QStringLiteral("C_TResourceImage::Save() Res ") + id + QStringLiteral(" cannot be saved to ")
                       + destination);
            return false;
        }
        TLOG1(QStringLiteral("C_TResourceImage::Save() Res ") + id + QStringLiteral(" saved from ") + fullPath
              + QStringLiteral(" to ") + destination);
    } else {
        // A clone made for a save off the GUI thread carries its picture as a QImage; a
        // QPixmap is read on the GUI thread only.
        QImage picture = m_parent ? PartOfRoot() : m_image;
        // Only a root falls back to its texture here; PartOfRoot has already tried that for a
        // part.
        if (picture.isNull() && !m_parent) {
            if (!IsGuiThread()) return false;
            C_TTexture* texture = GetPixmap();
            if (!texture || texture->isNull()) return false;
            picture = texture->toImage();
        }
        if (picture.isNull()) return false;
        // A part keeps the root's pixels exactly.
        const bool alpha = m_parent || picture.hasAlphaChannel();
        // JPG cannot hold transparency, so a picture with alpha goes to PNG, where -1 leaves the
        // compression to Qt.
        const QString format = alpha ? QStringLiteral("PNG") : QStringLiteral("JPG");
        int quality = -1;
        if (!alpha) {
            C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
            quality = bandwidth ? bandwidth->GetImageCompression() : kImageDefaultQuality;
        }
        name = id + QStringLiteral(".") + format;
        destination = folder + (Root()->m_preview ? id + QStringLiteral("_low_res.") + format : name);
        // Written aside and renamed over the destination: a failed write leaves the old file.
        QSaveFile file(destination);
        const bool written = file.open(QIODevice::WriteOnly)
                             && picture.save(&file, format.toLatin1().constData(), quality) && file.commit();
        if (!written || !QFileInfo(destination).isFile()) {
            TLOG_ERROR(QStringLiteral("C_TResourceImage::Save() Res ") + id + QStringLiteral(" cannot be saved to ")
                       + destination);
            return false;
        }
    }
    m_path = name;
    C_TMain* main = C_TMain::Get();
    if (C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr) saves->UpdateHashFile(destination);
    return true;
}

// Cuts this sub-image out of the first source that has pixels: the root's QImage, its texture,
// then its file. The result is null when none has, or for a root.
QImage C_TResourceImage::PartOfRoot()
{
    C_TResourceImage* root = m_parent;
    if (!root) return QImage();
    QImage whole = root->m_image;
    // The texture is a QPixmap, so off the GUI thread this step is skipped and the file is tried
    // next.
    if (whole.isNull() && IsGuiThread()) {
        C_TTexture* texture = root->GetPixmap();
        if (texture && !texture->isNull()) whole = texture->toImage();
    }
    if (whole.isNull() && !root->m_foreignPath) {
        const QString path = root->GetFullPath();
        QImageReader reader(path);
        if (!path.isEmpty() && QFileInfo(path).isFile() && !ImageTooBig(reader.size())) whole = reader.read();
    }
    if (whole.isNull()) return QImage();
    // A preview holds a quarter of the picture's size; the rectangle is in the picture's.
    const int scale = root->m_preview ? 4 : 1;
    const int width = m_width == kUnset ? whole.width() * scale - m_x : m_width;
    const int height = m_height == kUnset ? whole.height() * scale - m_y : m_height;
    // A preview 100 pixels wide stands for 400. With x at 40 and no width set, the width is 400 -
    // 40 = 360, so the cut starts at 10 and is 90 wide.
    const QRect rect = QRect(m_x / scale, m_y / scale, width / scale, height / scale).intersected(whole.rect());
    return rect.isEmpty() ? QImage() : whole.copy(rect);
}

// On a sub-image this drops the root's picture, and so that of the other parts sharing it.
bool C_TResourceImage::UnloadTexture()
{
    // The system pictures stay.
    if (m_id == C_TResourceManager::kPlaceholderLive || (m_parent && m_parent->GetID() == C_TResourceManager::kPlaceholderLive))
        return false;
    C_TResourceImage* root = Root();
    // A count of 1 means that only the root itself holds the texture; a higher count means
    // something else still does.
    if (!root->m_texture || root->m_texture->GetRefCount() != 1 || root->m_inUse) return false;
    root->ReleasePicture();
    if (C_TResourceImageProvider* provider = m_manager ? m_manager->GetImageProvider() : nullptr)
        provider->RemoveImageData(root->GetID());
    return true;
}

// Marking one part marks its root, and IsSeen asks the root, so all parts of the picture then
// count as seen.
void C_TResourceImage::MarkSeen()
{
    m_seen = 1;
    if (m_parent) m_parent->m_seen = 1;
}

bool C_TResourceImage::IsSeen() const
{
    return Root()->m_seen != 0;
}

// Refreshes the given rectangle of an existing mask after its pixels changed; it never creates a
// mask.
void C_TResourceImage::UpdateBitMask(int x, int y, int width, int height)
{
    if (m_bitMask && m_texture) m_bitMask->FromAlphaMask(*m_texture, x, y, width, height);
}

// The casts wrap instead of clamping: -1 becomes 65535 and 65536 becomes 0. Callers must pass
// values from 0 to 65535.
void C_TResourceImage::SetRect(int x, int y, int width, int height)
{
    m_x = quint16(x);
    m_y = quint16(y);
    m_width = quint16(width);
    m_height = quint16(height);
}

void C_TResourceImage::SetSize(int width, int height)
{
    m_width = quint16(width);
    m_height = quint16(height);
}

void C_TResourceImage::SetBorders(int border1, int border2, int border3, int border4)
{
    m_border1 = quint16(border1);
    m_border2 = quint16(border2);
    m_border3 = quint16(border3);
    m_border4 = quint16(border4);
}

// Brings the fields in line with a new texture. m_preview and any corner rounding must be settled
// before the call.
void C_TResourceImage::OnTextureLoaded()
{
    if (!m_texture) return;
    const int factor = m_preview ? 4 : 1;
    // The full picture's size is stored even for a preview: 128 by 64 pixels give 512 by 256.
    m_width = ImageStored(m_texture->width() * factor);
    m_height = ImageStored(m_texture->height() * factor);
    if (!m_noMask && m_width <= kMaxSize && m_height <= kMaxSize) {
        // The pointer is overwritten next, so the reference to the old mask is given back first.
        if (m_bitMask) ReleaseImagePicture(m_manager, nullptr, m_bitMask);
        m_bitMask = C_TBitMask::FromAlphaMask(m_texture);
    }
    // Only a preview still waits for data; a full picture is complete.
    m_live = m_preview != 0;
    m_changed = true;
}

// Does nothing unless the image asks for reduced copies, and relies on the size OnTextureLoaded
// has stored.
void C_TResourceImage::BuildReducedTextures()
{
    if (m_texture && m_reducedCopies && m_width <= kMaxSize && m_height <= kMaxSize) m_texture->BuildReducedCopies();
}
