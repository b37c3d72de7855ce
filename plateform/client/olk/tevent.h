#pragma once
#include <QString>
#include <QVariantList>

// One script event: type, sub-kind, integer arguments, texts and a value list.
struct TEvent
{
    int m_type = 0;
    quint32 m_itemID = 0;
    quint64 m_value64 = 0;   // the owner or locker of events 31 and 36
    qint32 m_pointerID = 0;  // the child of events 7 and 8
    int m_subKind = 0;
    int m_int = 0;
    int m_int2 = 0;
    QString m_text1;
    QString m_text2;
    QVariantList m_values;
};
