#include "tapihostpool.h"

#include "tdeployment.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
constexpr int kSlotCount = 10;
constexpr int kDefaultCount = int(sizeof(TDeployment::kApiHosts) / sizeof(TDeployment::kApiHosts[0]));
static_assert(kDefaultCount <= kSlotCount, "more default hosts than slots");

struct S_HostPool
{
    QMutex mutex;
    // guarded by mutex
    int count = 0;
    QString hosts[kSlotCount];
    bool failed[kSlotCount] = {};

    S_HostPool() { Reset(); }
    void Reset()
    {
        for (int i = 0; i < kSlotCount; ++i) {
            hosts[i] = i < kDefaultCount ? QString::fromLatin1(TDeployment::kApiHosts[i]) : QString();
            failed[i] = false;
        }
        count = kDefaultCount;
    }
};

// Never destroyed: a late reader at process end must still find it.
S_HostPool& Pool()
{
    static S_HostPool* pool = new S_HostPool();
    return *pool;
}

bool IsSlot(int slot)
{
    return slot >= 0 && slot < kSlotCount;
}
}

int GetApiHostCount()
{
    S_HostPool& p = Pool();
    QMutexLocker lock(&p.mutex);
    return p.count;
}

QString GetApiHost(int slot)
{
    if (!IsSlot(slot)) return QString();
    S_HostPool& p = Pool();
    QMutexLocker lock(&p.mutex);
    return p.hosts[slot];
}

bool IsApiHostFailed(int slot)
{
    if (!IsSlot(slot)) return true;
    S_HostPool& p = Pool();
    QMutexLocker lock(&p.mutex);
    return p.failed[slot];
}

QString GetLogHost()
{
    return QString::fromLatin1(TDeployment::kLogHost);
}

bool SetApiHosts(const QStringList& hosts)
{
    if (hosts.isEmpty() || hosts.size() > kSlotCount) return false;
    S_HostPool& p = Pool();
    QMutexLocker lock(&p.mutex);
    for (int i = 0; i < hosts.size(); ++i) {
        p.hosts[i] = hosts[i];
        p.failed[i] = false;
    }
    p.count = hosts.size();
    return true;
}

void ResetApiHostsToDefaults()
{
    S_HostPool& p = Pool();
    QMutexLocker lock(&p.mutex);
    p.Reset();
}
