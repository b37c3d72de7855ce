#pragma once
#include <QtGlobal>

// The scripts' room list. Only its last-refresh time exists until the script classes are
// built: one value for the process, in ms of the media clock; 0 means never read.
class C_OLKRoomList
{
public:
    static qint64 GetLastRefresh();
    static void SetLastRefresh(qint64 ms);
};
