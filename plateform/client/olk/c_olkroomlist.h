#pragma once
#include "c_olkroomitem.h"
#include "slb_typeid.h"

#include <QList>
#include <QtGlobal>

// The script class "RoomList": room entries held by value, the list container's own members
// bound on it. Also the process-wide time of the account's last room-list fetch.
class C_OLKRoomList : public QList<C_OLKRoomItem>
{
public:
    C_OLKRoomList() = default;
    C_OLKRoomList(const QList<C_OLKRoomItem>& other) : QList<C_OLKRoomItem>(other) {}
    virtual ~C_OLKRoomList() = default;

    // Index syntax, positions from 1: outside the list an empty entry, and no write; the list
    // never grows.
    C_OLKRoomItem GetAt(int position) const;
    void SetAt(int position, const C_OLKRoomItem& value);

    // "at" (from 0): a copy the script owns and may only pass on (to "append" or an element
    // write), so it stays valid after the list changes or dies. Outside the list, and for
    // "takefirst"/"takelast" on an empty list, an empty entry.
    OLK::ReadOnlyCopy<C_OLKRoomItem> At(int index) const;
    C_OLKRoomItem TakeFirst();
    C_OLKRoomItem TakeLast();

    // "RoomItem", then "RoomList", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // Epoch ms of the clock interface; 0 means never fetched (the sign-in writes 1, so the
    // first read after it fetches).
    static qint64 GetLastRefresh();
    static void SetLastRefresh(qint64 ms);
};
OLK_TYPE_NAME(C_OLKRoomList, "class C_OLKRoomList")
