#pragma once
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One saved table. The body is a stand-in until saving is built: no save is read or written,
// so a record holds what its owner sets, and in the program GetFolder answers an empty folder.
class C_TSave
{
public:
    Q_DISABLE_COPY(C_TSave)
    C_TSave() = default;
    ~C_TSave();

    QString m_firstId;
    QString m_secondId;
    QString m_name;
    QString m_package;
    bool m_project = false;
    bool m_reopenAfterRestart = false;
    bool m_autosaveAllowed = false;
    // The save's id, its flag that asks to load the table from it, and its stored folder
    // (may be empty).
    quint64 m_id = 0;
    quint8 m_loadTable = 0;
    QString m_folder;
    // The room's secrecy level when the table was saved.
    qint8 m_secrecy = 0;
    // The users met at the table: id to name, id to contact text.
    QMap<quint64, QString> m_participantNames;
    QMap<quint64, QString> m_participantContacts;
    // The folder built from the save time; records "C_TSave::GetFolder".
    QString GetFolder() const;
};

// A save travels by pointer in a QVariant.
Q_DECLARE_METATYPE(C_TSave*)
