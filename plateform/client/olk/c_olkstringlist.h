#pragma once
#include "slb_typeid.h"

#include <QList>
#include <QString>
#include <QStringList>

// The script class "StringList": the list itself, no data of its own. Copies share their
// storage until one of them is written.
class C_OLKStringList : public QStringList
{
public:
    C_OLKStringList() = default;
    C_OLKStringList(const QStringList& other) : QStringList(other) {}
    virtual ~C_OLKStringList() = default;

    // Index syntax, positions from 1: outside the list the empty text, and no write.
    QString GetAt(int position) const;
    void SetAt(int position, const QString& value);

    // "at" (from 0), "takefirst", "takelast": the empty text outside the list.
    QString At(int index) const;
    QString TakeFirst();
    QString TakeLast();
};
OLK_TYPE_NAME(C_OLKStringList, "class C_OLKStringList")
