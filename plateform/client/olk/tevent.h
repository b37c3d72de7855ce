#pragma once
#include <QString>
#include <QVariantList>

// One script event: type (tscripteventtypes.h), sub-kind, integer arguments, a second id,
// a slot, texts and a value list.
struct TEvent
{
    int m_type = 0;
    quint32 m_itemID = 0;
    quint64 m_value64 = 0;   // the owner or locker of OnAcquire and OnLock
    qint32 m_pointerID = 0;  // the child of OnChildAdd and OnChildRemove
    int m_subKind = 0;
    int m_int = 0;
    int m_int2 = 0;
    quint64 m_secondId = 0;  // the media-follow id of SessionForceFollow
    int m_slot = 0;          // the user slot of UserEnter
    QString m_text1;
    QString m_text2;
    QVariantList m_values;
};
