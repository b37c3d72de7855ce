#include "c_olkroomlist.h"

#include <atomic>

namespace {
std::atomic<qint64> g_lastRefresh{0};
}

qint64 C_OLKRoomList::GetLastRefresh()
{
    return g_lastRefresh.load();
}

void C_OLKRoomList::SetLastRefresh(qint64 ms)
{
    g_lastRefresh.store(ms);
}
