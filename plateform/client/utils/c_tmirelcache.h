#pragma once
#include "c_tconffile.h"
#include "c_tsingleton.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The disk cache of downloaded pictures: room logos, room PDF logos, user avatars and webcam
// pictures, each in a file of the cache folder named by the hexadecimal form of its key, with
// an index ("nolu.mirel.conf") of the version stamp the back end gave for each key. A reader
// compares the stored stamp with the announced one and fetches the picture again only when
// they differ. Process-wide, GUI thread only, never deleted.
class C_TMirelCache
{
public:
    Q_DISABLE_COPY(C_TMirelCache)
    static void Create();
    static C_TMirelCache* GetInstance();

    // Points the index at the cache folder and loads it when it exists; a damaged index means
    // an empty cache.
    void Init();

    // The key's file name (no folder) when the index holds the key, "" otherwise.
    QString GetFileName(const QString& key);
    // The stored stamp when the index holds the key and its data file exists, "" otherwise.
    QString GetVersion(const QString& key);
    // Replaces the key's file with the data and records the stamp. The file is written aside
    // and renamed over the old one; only then is the stamp recorded and the index saved. On
    // failure the old file and stamp stay (WARNING line) and the result is false.
    bool Store(const QString& key, const QByteArray& data, const QString& stamp);

    // Typed families: each builds its key; the stores take only data that decode as an image.
    QString GetRoomVersion(const QString& roomId);
    bool StoreRoom(const QString& roomId, const QByteArray& data, const QString& stamp);
    QString GetRoomFile(const QString& roomId);
    QString GetRoomPDFVersion(const QString& roomId);
    bool StoreRoomPDF(const QString& roomId, const QByteArray& data, const QString& stamp);
    QString GetRoomPDFFile(const QString& roomId);
    QString GetUserVersion(quint64 userId);
    bool StoreUser(quint64 userId, const QByteArray& data, const QString& stamp);
    QString GetUserFile(quint64 userId);
    QString GetWebcamVersion(quint64 userId);
    bool StoreWebcam(quint64 userId, const QByteArray& data, const QString& stamp);
    QString GetWebcamFile(quint64 userId);

    // "Room#" + id, "RoomPDF#" + id, "User#" / "Webcam#" + the id in lower-case hexadecimal.
    static QString RoomKey(const QString& roomId);
    static QString RoomPDFKey(const QString& roomId);
    static QString UserKey(quint64 userId);
    static QString WebcamKey(quint64 userId);
    // The key's local 8-bit bytes as two lower-case hexadecimal digits each.
    static QString KeyToFileName(const QString& key);
    static QString GetCacheFolder();

private:
    friend class C_TSingleton<C_TMirelCache>;

    C_TMirelCache() = default;
    virtual ~C_TMirelCache() = default;

    bool StoreImage(const QString& key, const QByteArray& data, const QString& stamp);

    C_TConfFile m_index;
};
