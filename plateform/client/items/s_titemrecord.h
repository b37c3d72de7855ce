#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// The fields of one item record as read or to be written. Versions 0 and 1 carry no type,
// class, name, zone or members; version 0 carries no lockers either.
struct S_TItemRecord
{
    quint8 m_version = 3;  // the first byte; 0 for the form without a version byte
    quint32 m_id = 0;
    quint8 m_type = 0;
    QString m_className;
    QString m_name;
    quint64 m_owner = 0;
    QList<quint64> m_lockers;
    QList<quint64> m_flagWords;
    bool m_hasZone = false;  // only version 3 carries the zone byte
    quint8 m_zone = 1;
    quint32 m_parentID = 0;
    // Property entries (versions 2 and up) or non-zero keys (versions 0 and 1), in order.
    QList<QPair<quint16, QByteArray>> m_entries;
    // The members' own records, in order.
    QList<QByteArray> m_members;
    // Versions 0 and 1: the flag words of key-0 entries, by word index, in order read.
    QList<QPair<int, quint64>> m_legacyFlagWords;
    bool m_hasLegacyFlags = false;
};
