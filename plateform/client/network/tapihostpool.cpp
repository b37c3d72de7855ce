/*
 * Keeps one process-wide table of API hosts and picks the one requests go to. The functions that
 * touch the table lock its mutex first and then use the pool's own methods, which expect the lock
 * to be held. A host stays current until it is marked failed; the next request for the current
 * host then chooses another.
 */
#include "tapihostpool.h"

#include "c_tdeploymentsettings.h"
#include "tdeployment.h"

#include "c_tmutexlocker.h"

#include <random>

namespace {
constexpr int kSlotCount = 10;

struct S_HostPool
{
    C_TMutex mutex;
    int count TGUARDED_BY(mutex) = 0;
    int current TGUARDED_BY(mutex) = -1;
    QString hosts[kSlotCount] TGUARDED_BY(mutex);
    bool failed[kSlotCount] TGUARDED_BY(mutex) = {};
    std::mt19937 random TGUARDED_BY(mutex){std::random_device{}()};

    S_HostPool() { Reset(); }

    void Reset() TREQUIRES(mutex)
    {
        // Default hosts beyond the tenth are dropped, and unused slots get an empty name. The
        // random source is left as it is.
        const QStringList defaults = C_TDeploymentSettings::GetApiHosts();
        for (int i = 0; i < kSlotCount; ++i) {
            hosts[i] = i < defaults.size() ? defaults[i] : QString();
            failed[i] = false;
        }
        count = qMin(int(defaults.size()), kSlotCount);
        current = -1;
    }

    // The test for a count of 0 avoids a modulo by zero; slot 0 is the answer then.
    int Draw() TREQUIRES(mutex) { return count > 0 ? int(random() % quint32(count)) : 0; }

    int Choose() TREQUIRES(mutex)
    {
        // Two random draws come first, then a scan in slot order. With three hosts of which only
        // slot 2 works, draws of 0 and 1 both miss and the scan returns 2.
        int i = Draw();
        if (failed[i]) i = Draw();
        if (!failed[i]) return i;
        for (int slot = 0; slot < count; ++slot)
            if (!failed[slot]) return slot;
        for (int slot = 0; slot < count; ++slot) failed[slot] = false;
        return Draw();
    }

    QString Current() TREQUIRES(mutex)
    {
        // Only here is a choice stored, so a working host is kept from one request to the next.
        if (current < 0 || failed[current]) current = Choose();
        return hosts[current];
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
}  // namespace

int GetApiHostCount()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.count;
}

QString GetApiHost(int slot)
{
    if (!IsSlot(slot)) return QString();
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.hosts[slot];
}

bool IsApiHostFailed(int slot)
{
    if (!IsSlot(slot)) return true;
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.failed[slot];
}

QString GetLogHost()
{
    return QString::fromLatin1(TDeployment::kLogHost);
}

int ChooseApiHost()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.Choose();
}

QString CurrentHost()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.Current();
}

QString GetApiPingUrl()
{
    return CurrentHost() + QStringLiteral("/assets/ping.txt");
}

bool IsCurrentHostUsable()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.current >= 0 && !p.failed[p.current];
}

void MarkCurrentHostFailed()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    // The slot stays current; its flag is what makes Current() choose again.
    if (p.current >= 0) p.failed[p.current] = true;
}

int GetCurrentApiHostIndex()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    return p.current;
}

bool SetApiHosts(const QStringList& hosts)
{
    if (hosts.isEmpty() || hosts.size() > kSlotCount) return false;
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    for (int i = 0; i < hosts.size(); ++i) {
        p.hosts[i] = hosts[i];
        p.failed[i] = false;
    }
    // Slots past the new count keep their old text, but draws and scans stop at the count.
    p.count = int(hosts.size());
    // A current slot beyond the new count would keep sending to a host no longer listed.
    if (p.current >= p.count) p.current = -1;
    return true;
}

void SeedApiHostPool(quint32 seed)
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    p.random.seed(seed);
}

void ResetApiHostsToDefaults()
{
    S_HostPool& p = Pool();
    C_TMutexLocker lock(&p.mutex);
    p.Reset();
}
