/*
 * Keeps the engine's audio threads apart from the room's managers. ReadState takes a snapshot of
 * the managers and Refresh copies it into atomics, from which CanSend and CanPlay answer without
 * m_mutex. Send puts packets in a bounded queue, and Run hands them to m_sender one at a time on
 * the link's own thread. m_sending marks the packet that has left the queue but is still being
 * sent, so that Flush and QueuedCount account for it.
 */
#include "c_taudioroomlink.h"

#include "c_tbandwitdthmanager.h"
#include "c_tmain.h"
#include "c_tnetworkobserver.h"
#include "c_troom.h"
#include "i_tnetworkserver.h"
#include "i_tserversmanager.h"
#include "s_tsoundbuffer.h"
#include "tconnectionstatus.h"
#include "tlog.h"

namespace {
constexpr int kAudioChannel = 1;
constexpr int kMaxSlot = 119;
}  // namespace

// m_thread is the last member, so Run starts only once the mutex, the queue and both functions
// exist.
C_TAudioRoomLink::C_TAudioRoomLink(Sender sender, Marker marker)
    : m_sender(sender ? std::move(sender) : Sender([](S_TMessage* message) {
          auto* servers = I_TServersManager::Get();
          return servers && servers->TSendMessage(message);
      })),
      m_marker(marker ? std::move(marker) : Marker([](quint64 userId) {
          C_TMain* main = C_TMain::Get();
          if (C_TRoom* room = main ? main->GetRoom() : nullptr) room->MarkSpeaker(userId);
      })),
      m_thread([this] { Run(); })
{
}

C_TAudioRoomLink::~C_TAudioRoomLink()
{
    {
        // Taking the lock keeps m_stop from changing between Run's test and its wait, where the
        // wake-up would be lost.
        C_TMutexLocker lock(&m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A send under way finishes first. Packets still queued are destroyed unsent, because Run
    // tests m_stop before taking the next one.
    m_thread.join();
}

S_TAudioRoomState C_TAudioRoomLink::ReadState()
{
    S_TAudioRoomState state;
    C_TMain* main = C_TMain::Get();
    state.m_tableRunning = main && main->IsTableRunning();
    if (auto* servers = I_TServersManager::Get()) {
        if (I_TNetworkServer* network = servers->GetNetwork(kAudioChannel)) {
            state.m_hasChannel = true;
            state.m_status = network->GetStatus();
        }
        state.m_hasSender = servers->GetSequencerClient(kAudioChannel) != nullptr;
        state.m_users = servers->GetConnectedUsers();
        const quint8 slot = servers->GetUserSlot();
        // Slots 0 to 119 pass unchanged; anything higher, such as 200, becomes -1.
        state.m_slot = slot <= kMaxSlot ? int(slot) : -1;
        state.m_sessionId = servers->GetSessionID();
        state.m_localUserId = servers->GetUserID();
    }
    if (C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance()) {
        if (C_TNetworkObserver* observer = bandwidth->GetObserver(C_TBandwitdthManager::kAudio)) {
            state.m_roundTripMs = observer->GetRtt();
            state.m_lossPercent = observer->GetLossUpAverage();
        }
    }
    return state;
}

void C_TAudioRoomLink::Refresh(const S_TAudioRoomState& state)
{
    // The fields are stored one by one, so a reader on another thread may briefly combine new and
    // old values.
    m_hasChannel = state.m_hasChannel;
    m_status = state.m_status;
    m_users = state.m_users;
    m_tableRunning = state.m_tableRunning;
    m_hasSender = state.m_hasSender;
    m_slot = state.m_slot;
    m_sessionId = state.m_sessionId;
    m_localUserId = state.m_localUserId;
    m_roundTripMs = state.m_roundTripMs;
    m_lossPercent = state.m_lossPercent;
}

bool C_TAudioRoomLink::CanSend() const
{
    // Loaded once, so both comparisons below judge the same status.
    const qint32 status = m_status.load();
    // A disconnected or reconnecting connection stops the media.
    return m_hasChannel && status != TConnectionStatus::kDisconnected && status != TConnectionStatus::kReconnecting
           && m_users >= 2;
}

bool C_TAudioRoomLink::CanPlay() const
{
    return m_tableRunning && CanSend();
}

void C_TAudioRoomLink::MarkLocalSpeaking()
{
    // The room's atomic slot table, which its update folds into the user object.
    if (const quint64 user = m_localUserId.load()) m_marker(user);
}

void C_TAudioRoomLink::Send(std::unique_ptr<S_TSoundBuffer> message)
{
    if (!message) return;
    bool dropped = false;
    {
        C_TMutexLocker lock(&m_mutex);
        // With 50 packets waiting, the next one pushes out the oldest. The packet being sent is no
        // longer in the queue, so QueuedCount can reach 51.
        if (m_queue.size() >= kMaxQueued) {
            m_queue.pop_front();
            dropped = true;
        }
        m_queue.push_back(std::move(message));
    }
    m_wake.notify_one();
    if (dropped) TLOG_WARNING(QStringLiteral("C_TAudioRoomLink::Send() > queue full, oldest sound buffer dropped"));
}

size_t C_TAudioRoomLink::QueuedCount() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_queue.size() + (m_sending ? 1 : 0);
}

void C_TAudioRoomLink::Flush()
{
    // A stop also ends the wait, even with packets left.
    C_TMutexLocker lock(&m_mutex);
    while (!(m_stop || (m_queue.empty() && !m_sending))) m_mutex.Wait(m_idle);
}

void C_TAudioRoomLink::Run()
{
    C_TMutexLocker lock(&m_mutex);
    for (;;) {
        while (!m_stop && m_queue.empty()) m_mutex.Wait(m_wake);
        if (m_stop) break;
        std::unique_ptr<S_TSoundBuffer> message = std::move(m_queue.front());
        m_queue.pop_front();
        m_sending = true;
        // The lock is free during the send, so Send can queue packets meanwhile.
        lock.unlock();
        // The message stays owned here and is destroyed right after the call, so m_sender must not
        // keep the pointer. A refused packet is not retried, only left out of the count.
        if (m_sender(message.get())) m_handedOver.fetch_add(1, std::memory_order_relaxed);
        message.reset();
        lock.relock();
        m_sending = false;
        if (m_queue.empty()) m_idle.notify_all();
    }
    // Wakes a Flush that would otherwise wait on a queue nobody empties any more.
    m_idle.notify_all();
}
