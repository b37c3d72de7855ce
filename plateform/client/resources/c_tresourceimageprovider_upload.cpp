// The upload scheduler of C_TResourceImageProvider: the one place where RESOURCE_DATA leaves.
#include "c_tresourceimageprovider.h"

#include "c_tbandwitdthmanager.h"
#include "c_tclock.h"
#include "c_tmutexlocker.h"
#include "c_tnetworkobserver.h"
#include "c_tresourcepacketizer.h"
#include "s_tdeleteresourcedata.h"
#include "s_tresourcedata.h"
#include "tlog.h"
#include "tscripteventtypes.h"

namespace UploadStep {
// Each packet counts as a whole payload against the budget, a shorter last one too.
constexpr quint64 kPacketCost = s_TResourcePacket::kPayloadSize;

// The file channel's present allowed rate, in bytes per second.
quint64 FileRate()
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    C_TNetworkObserver* observer = bandwidth ? bandwidth->GetObserver(C_TBandwitdthManager::kFile) : nullptr;
    return observer ? quint64(observer->GetBitrate()) : 0;
}
}  // namespace UploadStep

void C_TResourceImageProvider::UpdateUpload()
{
    const quint64 now = quint64(C_TClock::MonotonicMs());
    if (m_uploads.isEmpty() || m_lastUploadTime == 0) {
        m_lastUploadTime = now;
        return;
    }
    const quint64 elapsed = now > m_lastUploadTime ? now - m_lastUploadTime : 0;
    const quint64 budget = UploadStep::FileRate() * elapsed / 1000;
    quint64 sent = 0;
    while (!m_uploads.isEmpty()) {
        QList<C_TResourcePacketizer*> finished;
        QList<I_TPacketizer*> dropped;  // shared files whose source failed: deleted
        QList<quint32> removedIds;
        int handedOut = 0;
        const QList<C_TResourcePacketizer*> pass = m_uploads;
        for (C_TResourcePacketizer* p : pass) {
            // A second listing of one that finished or failed earlier in this pass.
            if (finished.contains(p)) continue;
            const quint32 id = p->GetDescription().m_resID;
            s_TResourcePacket packet;
            if (p->GetNextPacket(packet)) {
                S_TResourceData data;
                data.m_buff = packet.m_data;
                data.m_resID = id;
                data.m_packetIndex = packet.m_index;
                // Without channel 4 the packet is lost; the transfer advances all the same.
                SendOnFileChannel(&data);
                sent += UploadStep::kPacketCost;
                ++handedOut;
                continue;
            }
            if (p->GetState() == I_TPacketizer::kReady) {
                TLOG1(QStringLiteral("C_TResourceImageProvider::UpdateUpload() res ") + QString::number(id)
                      + QStringLiteral(" upload complete."));
                p->Reset();
                finished << p;
                continue;
            }
            const bool changed = p->GetState() == I_TPacketizer::kCorrupt;
            S_TDeleteResourceData failed;
            failed.m_resID = id;
            failed.m_cause = changed ? 1 : 0;
            SendOnFileChannel(&failed);
            const bool isPart = m_parts.contains(p);
            {
                C_TMutexLocker lock(&m_fileMutex);
                I_TPacketizer* held = m_files.value(id, nullptr);
                auto* file = held && held->GetKind() == I_TPacketizer::kPacketizer ? static_cast<C_TResourcePacketizer*>(held)
                                                                                    : nullptr;
                if (changed && file) {
                    // Read again and announced anew; a range asked of the old content goes.
                    file->Reset();
                    AnnounceSharedFile(file->GetDescription());
                    if (isPart) finished << p;
                } else if (changed) {
                    finished << p;
                } else {
                    if (file) {
                        m_files.remove(id);
                        m_savedFiles.remove(id);
                        // Deleted after the pass, with its ranges.
                        dropped << file;
                    }
                    if (!finished.contains(p)) finished << p;
                }
            }
            if (!changed) removedIds << id;
        }
        for (quint32 id : qAsConst(removedIds)) PostFileEvent(TScriptEvent::OnRemoved, id);
        for (C_TResourcePacketizer* p : qAsConst(finished)) {
            m_uploads.removeAll(p);
            if (m_parts.removeAll(p) > 0) delete p;
        }
        for (I_TPacketizer* file : qAsConst(dropped)) DropTransfer(file);
        // A pass that hands nothing out would hand nothing out again: a file restarted after a
        // change must not keep the step hashing and announcing it.
        if (handedOut == 0 || sent >= budget) break;
    }
    m_lastUploadTime = now;
}
