#pragma once
#include <QList>
#include <QString>

// One script event, posted to the event manager and delivered to a script object. The ids
// decide the route: an item id makes an item event, else a file id a shared-file event,
// else the code a global one.
struct TEvent
{
    explicit TEvent(int code = 0) : m_type(code) {}

    qint32 m_type = 0;     // tscripteventtypes.h
    double m_x = 0;        // for input, in the item's local frame
    double m_y = 0;
    quint64 m_userId = 0;  // a user or contact id; scripts get it in lower-case hexadecimal
    quint64 m_userId2 = 0;
    bool m_flag = false;
    bool m_flag2 = false;
    qint32 m_value = 0;  // button or pointer of input; another item's id; a status
    qint32 m_value2 = 0;
    qint32 m_value3 = 0;
    QString m_text;
    QString m_text2;
    QList<float> m_values;  // gesture values, the wheel step
    quint32 m_itemId = 0;   // 0: not an item event
    quint32 m_fileId = 0;   // the shared file's resource; 0: not a file event
};
