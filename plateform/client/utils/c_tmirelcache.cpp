#include "c_tmirelcache.h"

#include "c_tpathmanager.h"
#include "tguithread.h"
#include "tlog.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace {
const QString kIndexName = QStringLiteral("nolu.mirel.conf");
}

void C_TMirelCache::Create()
{
    C_TSingleton<C_TMirelCache>::Create();
}

C_TMirelCache* C_TMirelCache::GetInstance()
{
    return C_TSingleton<C_TMirelCache>::Get();
}

QString C_TMirelCache::GetCacheFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetCacheFolder() : QString();
}

void C_TMirelCache::Init()
{
    TASSERT_GUI_THREAD();
    // The index is the folder's alone: the cache outlives a controller, and a later Init keeps
    // none of the entries an earlier one read or added.
    m_index = C_TConfFile();
    m_index.SetPath(GetCacheFolder() + kIndexName);
    // A missing index is an empty cache; a damaged one adds nothing and is kept aside as ".bad".
    if (QFileInfo(m_index.GetPath()).isFile()) m_index.Load();
}

QString C_TMirelCache::KeyToFileName(const QString& key)
{
    return QString::fromLatin1(key.toLocal8Bit().toHex());
}

QString C_TMirelCache::GetFileName(const QString& key)
{
    TASSERT_GUI_THREAD();
    return m_index.Contains(key) ? KeyToFileName(key) : QString();
}

QString C_TMirelCache::GetVersion(const QString& key)
{
    TASSERT_GUI_THREAD();
    if (!m_index.Contains(key)) return QString();
    const QString folder = GetCacheFolder();
    // A data file that is gone (or is no file) leaves the key to be fetched again.
    if (folder.isEmpty() || !QFileInfo(folder + KeyToFileName(key)).isFile()) return QString();
    return m_index.Value(key);
}

bool C_TMirelCache::Store(const QString& key, const QByteArray& data, const QString& stamp)
{
    TASSERT_GUI_THREAD();
    const QString folder = GetCacheFolder();
    const QString path = folder + KeyToFileName(key);
    // Written aside and renamed over the old file: a failed or short write never leaves a
    // broken picture under the new stamp, and the old picture keeps its old stamp.
    bool written = false;
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        QSaveFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    }
    if (!written) {
        TLOG_WARNING(QStringLiteral("C_TMirelCache::Store() > ") + key + QStringLiteral(" cannot be written to ") + path);
        return false;
    }
    m_index.Value(key) = stamp;
    if (!m_index.Save())
        TLOG_WARNING(QStringLiteral("C_TMirelCache::Store() > the index ") + m_index.GetPath()
                     + QStringLiteral(" cannot be saved"));
    return true;
}

bool C_TMirelCache::StoreImage(const QString& key, const QByteArray& data, const QString& stamp)
{
    QImage image;
    if (!image.loadFromData(data)) return false;
    return Store(key, data, stamp);
}

QString C_TMirelCache::RoomKey(const QString& roomId)
{
    return QStringLiteral("Room#") + roomId;
}

QString C_TMirelCache::RoomPDFKey(const QString& roomId)
{
    return QStringLiteral("RoomPDF#") + roomId;
}

QString C_TMirelCache::UserKey(quint64 userId)
{
    return QStringLiteral("User#") + QString::number(userId, 16);
}

QString C_TMirelCache::WebcamKey(quint64 userId)
{
    return QStringLiteral("Webcam#") + QString::number(userId, 16);
}

QString C_TMirelCache::GetRoomVersion(const QString& roomId)
{
    TASSERT_GUI_THREAD();
    return GetVersion(RoomKey(roomId));
}

bool C_TMirelCache::StoreRoom(const QString& roomId, const QByteArray& data, const QString& stamp)
{
    TASSERT_GUI_THREAD();
    return StoreImage(RoomKey(roomId), data, stamp);
}

QString C_TMirelCache::GetRoomFile(const QString& roomId)
{
    TASSERT_GUI_THREAD();
    return GetFileName(RoomKey(roomId));
}

QString C_TMirelCache::GetRoomPDFVersion(const QString& roomId)
{
    TASSERT_GUI_THREAD();
    return GetVersion(RoomPDFKey(roomId));
}

bool C_TMirelCache::StoreRoomPDF(const QString& roomId, const QByteArray& data, const QString& stamp)
{
    TASSERT_GUI_THREAD();
    return StoreImage(RoomPDFKey(roomId), data, stamp);
}

QString C_TMirelCache::GetRoomPDFFile(const QString& roomId)
{
    TASSERT_GUI_THREAD();
    return GetFileName(RoomPDFKey(roomId));
}

QString C_TMirelCache::GetUserVersion(quint64 userId)
{
    TASSERT_GUI_THREAD();
    return GetVersion(UserKey(userId));
}

bool C_TMirelCache::StoreUser(quint64 userId, const QByteArray& data, const QString& stamp)
{
    TASSERT_GUI_THREAD();
    return StoreImage(UserKey(userId), data, stamp);
}

QString C_TMirelCache::GetUserFile(quint64 userId)
{
    TASSERT_GUI_THREAD();
    return GetFileName(UserKey(userId));
}

QString C_TMirelCache::GetWebcamVersion(quint64 userId)
{
    TASSERT_GUI_THREAD();
    return GetVersion(WebcamKey(userId));
}

bool C_TMirelCache::StoreWebcam(quint64 userId, const QByteArray& data, const QString& stamp)
{
    TASSERT_GUI_THREAD();
    return StoreImage(WebcamKey(userId), data, stamp);
}

QString C_TMirelCache::GetWebcamFile(quint64 userId)
{
    TASSERT_GUI_THREAD();
    return GetFileName(WebcamKey(userId));
}
