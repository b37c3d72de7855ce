#pragma once
#include <QString>
#include <QVariantList>

// One script event: type, sub-kind, integer arguments, texts and a value list.
struct TEvent
{
    int m_type = 0;
    int m_subKind = 0;
    int m_int = 0;
    int m_int2 = 0;
    QString m_text1;
    QString m_text2;
    QVariantList m_values;
};
