#pragma once
#include "c_tmutexlocker.h"
#include "i_taudioroomlink.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class S_TMessage;

// What the engine's threads may know of the room, copied by the controller's update step.
struct S_TAudioRoomState
{
    bool m_hasChannel = false;  // the audio channel's connection exists
    qint32 m_status = 2;        // its status
    qint32 m_users = 0;         // users of the session
    bool m_tableRunning = false;
    bool m_hasSender = false;   // the audio channel's media client exists
    int m_slot = -1;
    quint64 m_sessionId = 0;
    quint64 m_localUserId = 0;
    qint64 m_roundTripMs = 0;
    double m_lossPercent = 0;
};

// The program's room link: the send and play conditions from atomic copies that the update
// step refreshes, and a sender thread that hands the engine's messages, in order, to the
// room-server manager, so that the capture thread never waits on the network.
//
// Threads: Refresh on the GUI thread; the conditions and Send on the capture and render
// threads; the sender's own thread. m_mutex guards the queue.
class C_TAudioRoomLink final : public I_TAudioRoomLink
{
public:
    // One second of packets: the oldest goes when the queue is full.
    static constexpr size_t kMaxQueued = 50;
    using Sender = std::function<bool(S_TMessage*)>;
    using Marker = std::function<void(quint64 userId)>;

    // Empty functions: the room-server manager's send and the room's speaking mark.
    explicit C_TAudioRoomLink(Sender sender = {}, Marker marker = {});
    ~C_TAudioRoomLink() override;
    C_TAudioRoomLink(const C_TAudioRoomLink&) = delete;
    C_TAudioRoomLink& operator=(const C_TAudioRoomLink&) = delete;

    // The controller's managers as they are now (GUI thread).
    static S_TAudioRoomState ReadState();
    void Refresh(const S_TAudioRoomState& state);
    // Messages queued and not yet handed over.
    size_t QueuedCount() const;
    // Returns once every queued message was handed over.
    void Flush();
    // Messages the room-server manager took.
    quint64 HandedOverCount() const { return m_handedOver.load(); }

    bool CanSend() const override;
    bool CanPlay() const override;
    bool HasSender() const override { return m_hasSender.load(); }
    int LocalSlot() const override { return m_slot.load(); }
    quint64 SessionId() const override { return m_sessionId.load(); }
    qint64 RoundTripMs() const override { return m_roundTripMs.load(); }
    double LossPercent() const override { return m_lossPercent.load(); }
    void MarkLocalSpeaking() override;
    void Send(std::unique_ptr<S_TSoundBuffer> message) override;

private:
    void Run();

    const Sender m_sender;
    const Marker m_marker;
    std::atomic<bool> m_hasChannel{false};
    std::atomic<qint32> m_status{2};
    std::atomic<qint32> m_users{0};
    std::atomic<bool> m_tableRunning{false};
    std::atomic<bool> m_hasSender{false};
    std::atomic<int> m_slot{-1};
    std::atomic<quint64> m_sessionId{0};
    std::atomic<quint64> m_localUserId{0};
    std::atomic<qint64> m_roundTripMs{0};
    std::atomic<double> m_lossPercent{0};
    std::atomic<quint64> m_handedOver{0};

    mutable C_TMutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable_any m_idle;
    std::deque<std::unique_ptr<S_TSoundBuffer>> m_queue TGUARDED_BY(m_mutex);
    bool m_sending TGUARDED_BY(m_mutex) = false;
    bool m_stop TGUARDED_BY(m_mutex) = false;
    std::thread m_thread;
};
