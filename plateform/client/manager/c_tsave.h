#pragma once
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One saved table. The body is a stand-in until saving is built: no save is read or written,
// so a record holds what its owner sets. In the program GetFolder answers an empty folder,
// WriteSessionReport writes nothing and fails with an ERROR line, and TryABackup finds no
// backup (-1); each records its call.
class C_TSave
{
public:
    Q_DISABLE_COPY(C_TSave)
    C_TSave() = default;
    ~C_TSave();

    // The save's id, and the id of the first save of the chain it was copied from (0: none).
    quint64 m_id = 0;
    quint64 m_originId = 0;
    QString m_name;
    QString m_package;
    bool m_project = false;
    bool m_reopenAfterRestart = false;
    bool m_autosaveAllowed = false;
    // Its flag that asks to load the table from it, and its stored folder (may be empty).
    quint8 m_loadTable = 0;
    QString m_folder;
    // The room's secrecy level when the table was saved.
    qint8 m_secrecy = 0;
    // The users met at the table: id to name, id to contact text.
    QMap<quint64, QString> m_participantNames;
    QMap<quint64, QString> m_participantContacts;
    // The folder built from the save time; records "C_TSave::GetFolder".
    QString GetFolder() const;
    // Writes the session report file; records "C_TSave::WriteSessionReport(<path>)".
    bool WriteSessionReport(const QString& path);
    // Restores the next usable backup of the folder from the index on and returns its index,
    // -1 when none is left; records "C_TSave::TryABackup(<folder>,<index>)".
    int TryABackup(const QString& backupFolder, int index);
};

// A save travels by pointer in a QVariant.
Q_DECLARE_METATYPE(C_TSave*)
