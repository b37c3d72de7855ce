/*
 * Connects WebRTC's audio device interface to a PulseAudio server over separate connections: one
 * for listing devices, one for each recording and one for each playout. A listing fills m_devices,
 * the Set calls choose an index in it, and the Start calls copy the chosen device into a new
 * thread. That thread moves 10-ms blocks between the server and the registered callback until its
 * flag, m_recording or m_playing, is cleared. The Stop calls clear the flag and join the thread.
 * m_queryLock covers the listing connection and m_listLock the lists and choices; the two are not
 * held together.
 */
#include "c_tpulseaudiodevice.h"

#include "tlog.h"

#include <api/make_ref_counted.h>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {
constexpr int kConnectMs = 3000;   // how long the server has to answer
constexpr int kBlocksPerSecond = 100;  // 10-ms blocks
constexpr int kPlayBufferMs = 100;  // what the server holds ahead of the speakers: a busy machine may stall the thread
// Full volume: the setters clamp to it, and ApplyVolume leaves samples unchanged at it.
constexpr quint32 kMaxVolume = 65535;
constexpr int kMaxHeldMs = 1000;    // captured audio the engine has not taken yet

using Clock = std::chrono::steady_clock;

// Runs a plain main loop until done() holds or the deadline passes; false on the deadline or
// a loop failure.
template <typename Done>
bool RunUntil(pa_mainloop* loop, Done done, Clock::time_point deadline)
{
    // The condition is tested before the clock, so a result that is already there counts even when
    // the deadline has passed.
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        // The poll timeout is in microseconds and a negative one would block without limit, so a
        // spent deadline must return here.
        if (left <= 0) return false;
        if (pa_mainloop_prepare(loop, int(left)) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// Scales samples by volume / 65535 (amplitude), in place.
void ApplyVolume(int16_t* samples, size_t count, quint32 volume)
{
    if (volume >= kMaxVolume) return;
    // The product fits 32 bits because full volume has already returned: -32768 * 65534 is
    // -2147418112, just above the lowest qint32. Division truncates toward zero, so a sample of
    // 1000 at volume 32767 becomes 499.
    for (size_t i = 0; i < count; ++i) samples[i] = int16_t(qint32(samples[i]) * qint32(volume) / qint32(kMaxVolume));
}

// size is the whole buffer including the terminator, so at most size - 1 bytes of UTF-8 are copied
// and the result always ends in a zero.
void CopyText(const QString& text, char* out, size_t size)
{
    const QByteArray bytes = text.toUtf8().left(int(size) - 1);
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    out[bytes.size()] = '\0';
}

// One record stream on a threaded main loop of its own. The main loop's thread only queues
// what arrives; the caller's thread takes whole blocks from the queue, without that lock.
class C_TPulseRecordStream
{
public:
    // Also the clean-up for a failed Open, which returns with whatever it had created still in
    // place.
    ~C_TPulseRecordStream() { Close(); }

    // Connects in two stages, context then stream, each waiting for its state callback to signal.
    // The loop's lock is held from before the connection starts, so a state change cannot slip in
    // between a state check and the wait that follows it.
    bool Open(const QString& device, quint32 rate, quint8 channels, QString& error)
    {
        m_spec = {PA_SAMPLE_S16LE, rate, channels};
        // Counts samples over all channels, not frames: 48000 Hz in stereo gives 480 * 2 = 960.
        m_block = size_t(rate / kBlocksPerSecond) * channels;
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) return Fail(error, QStringLiteral("no main loop"));
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Qellan");
        if (!m_context) return Fail(error, QStringLiteral("no context"));
        pa_context_set_state_callback(m_context, &C_TPulseRecordStream::OnContextState, this);
        pa_threaded_mainloop_lock(m_loop);
        // NOAUTOSPAWN makes the connection fail when no server is running, instead of starting
        // one.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_unlock(m_loop);
            return Fail(error, QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(m_loop);
                return Fail(error, QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
            }
            // The wait releases the lock while it sleeps, which lets the loop's thread run
            // OnContextState, and holds it again on return.
            pa_threaded_mainloop_wait(m_loop);
        }
        m_stream = pa_stream_new(m_context, "record", &m_spec, nullptr);
        if (!m_stream) {
            pa_threaded_mainloop_unlock(m_loop);
            return Fail(error, QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
        }
        pa_stream_set_state_callback(m_stream, &C_TPulseRecordStream::OnStreamState, this);
        pa_stream_set_read_callback(m_stream, &C_TPulseRecordStream::OnRead, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        // Asks the server to deliver one block at a time, in bytes: 960 samples make 1920. The
        // fields set to -1 are left to the server.
        attr.fragsize = uint32_t(m_block * sizeof(int16_t));
        const QByteArray name = device.toUtf8();
        // The two timing flags keep latency figures up to date and estimated between updates,
        // which OnRead relies on when it asks for the latency.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                             PA_STREAM_INTERPOLATE_TIMING);
        // An empty device name becomes null, which lets the server pick its default source.
        if (pa_stream_connect_record(m_stream, device.isEmpty() ? nullptr : name.constData(), &attr, flags) < 0) {
            pa_threaded_mainloop_unlock(m_loop);
            return Fail(error, QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(m_loop);
                return Fail(error, QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        pa_threaded_mainloop_unlock(m_loop);
        return true;
    }

    // Undoes Open from any stage, since each handle is checked, and does nothing the second time
    // because m_loop is null by then. The stream goes before its context, and the context before
    // the loop that serves it.
    void Close()
    {
        if (!m_loop) return;
        pa_threaded_mainloop_lock(m_loop);
        if (m_stream) {
            // Callbacks are detached first, so that the disconnect does not come back through
            // OnStreamState as a failure.
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        // Stopping waits for the loop's thread to end, and that thread may need the lock, so it
        // must be released before this call.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

    // Waits up to waitMs for one block; 1 with a block in out, 0 without, -1 when the stream
    // or the server has gone (error says why).
    int Take(std::vector<int16_t>& out, int waitMs, QString& error)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_for(lock, std::chrono::milliseconds(waitMs),
                         [this] { return m_failed || m_held.size() >= m_block; });
        // Blocks are checked before failure, so whole blocks queued before the stream broke are
        // still handed out. Only then does Take answer -1, and a remainder shorter than a block is
        // not delivered.
        if (m_held.size() >= m_block) {
            out.assign(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_block));
            m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(m_block));
            return 1;
        }
        if (m_failed) {
            error = m_error;
            return -1;
        }
        return 0;
    }
    quint32 LatencyMs() const { return m_latencyMs.load(); }

private:
    // Only records the reason and gives Open its false to return; it releases nothing.
    bool Fail(QString& error, const QString& why)
    {
        error = why;
        return false;
    }
    // Wakes a waiting Take at once rather than at its time-out. m_failed is never cleared, so a
    // stream object that has failed stays failed.
    void SetFailed(const char* why)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_error = QString::fromUtf8(why);
        }
        m_ready.notify_all();
    }

    // On the main loop's thread, with its lock held.
    static void OnContextState(pa_context* context, void* self)
    {
        auto* me = static_cast<C_TPulseRecordStream*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state)) me->SetFailed(pa_strerror(pa_context_errno(context)));
        // Wakes the wait in Open, which then reads the state again for itself. Good states signal
        // too, since reaching READY is what Open waits for.
        pa_threaded_mainloop_signal(me->m_loop, 0);
    }
    static void OnStreamState(pa_stream* stream, void* self)
    {
        auto* me = static_cast<C_TPulseRecordStream*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            me->SetFailed(pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        pa_threaded_mainloop_signal(me->m_loop, 0);
    }
    // Runs on the loop's thread and empties everything readable into m_held, then wakes Take once
    // for the whole batch.
    static void OnRead(pa_stream* stream, size_t, void* self)
    {
        auto* me = static_cast<C_TPulseRecordStream*>(self);
        pa_usec_t latency = 0;
        int negative = 0;
        // Microseconds to milliseconds, capped at one second: 25000 becomes 25. When no latency is
        // known or it is negative, the last figure stays.
        if (pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative)
            me->m_latencyMs = quint32(std::min<pa_usec_t>(latency / 1000, 1000));
        bool added = false;
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            // Zero bytes means the buffer is empty, and then there is no fragment to drop. A hole
            // is different: null data with a byte count above zero.
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
            {
                // Taken per fragment, so Take can get in between fragments while a long backlog is
                // being copied.
                std::lock_guard<std::mutex> lock(me->m_mutex);
                const size_t count = bytes / sizeof(int16_t);
                // A hole in the stream reads as silence.
                if (data) {
                    const auto* samples = static_cast<const int16_t*>(data);
                    me->m_held.insert(me->m_held.end(), samples, samples + count);
                } else {
                    me->m_held.insert(me->m_held.end(), count, int16_t(0));
                }
                // What the engine has not taken within a second goes, oldest first.
                const size_t cap = me->m_block * size_t(kMaxHeldMs / 10);
                // The cap is 100 blocks: at 960 samples a block, 96000 samples. Erasing from the
                // front keeps the newest second, so a slow reader loses old sound instead of
                // falling further behind.
                if (me->m_held.size() > cap) me->m_held.erase(me->m_held.begin(), me->m_held.end() - std::ptrdiff_t(cap));
            }
            // A peeked fragment stays at the head until it is dropped, so each one, hole or not,
            // needs this for the loop to advance. The data pointer is invalid afterwards, which is
            // why the samples are copied first.
            pa_stream_drop(stream);
            added = true;
        }
        if (added) me->m_ready.notify_all();
    }

    pa_sample_spec m_spec{};
    size_t m_block = 480;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // Written by OnRead and read from the recording thread without m_mutex, hence atomic.
    std::atomic<quint32> m_latencyMs{0};

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<int16_t> m_held;  // guarded by m_mutex
    bool m_failed = false;       // guarded by m_mutex
    QString m_error;             // guarded by m_mutex
};
}  // namespace

rtc::scoped_refptr<webrtc::AudioDeviceModule> C_TPulseAudioDevice::Create()
{
    // The probe for a server is the module's own first listing, so the start makes one
    // connection, which the later listings reuse.
    rtc::scoped_refptr<C_TPulseAudioDevice> device = rtc::make_ref_counted<C_TPulseAudioDevice>();
    // Without an answering server the caller gets null and the new object is released. On success
    // the lists are filled, but the module still needs Init, since m_initialized is not set here.
    if (!device->Refresh()) return nullptr;
    return device;
}

C_TPulseAudioDevice::C_TPulseAudioDevice() = default;

C_TPulseAudioDevice::~C_TPulseAudioDevice()
{
    // Joins both threads before the members go; destroying a std::thread that is still joinable
    // would end the process.
    Terminate();
}

// Called with m_queryLock held. A ready context is reused; one in any other state is dropped and
// replaced on the same loop, so a restarted server is picked up by the next listing.
bool C_TPulseAudioDevice::ConnectListing()
{
    if (m_listContext && pa_context_get_state(m_listContext) == PA_CONTEXT_READY) return true;
    if (m_listContext) {
        pa_context_disconnect(m_listContext);
        pa_context_unref(m_listContext);
        m_listContext = nullptr;
    }
    if (!m_listLoop) m_listLoop = pa_mainloop_new();
    if (!m_listLoop) return false;
    m_listContext = pa_context_new(pa_mainloop_get_api(m_listLoop), "Qellan");
    if (!m_listContext) return false;
    if (pa_context_connect(m_listContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    pa_context* context = m_listContext;
    const bool settled = RunUntil(
        m_listLoop,
        [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        Clock::now() + std::chrono::milliseconds(kConnectMs));
    // The wait also ends when the connection fails, so being settled is not enough and the state
    // is checked again.
    return settled && pa_context_get_state(m_listContext) == PA_CONTEXT_READY;
}

// The context is released before the loop whose API it was built on. Both pointers return to null,
// so a later Query can build them anew.
void C_TPulseAudioDevice::DisconnectListing()
{
    C_TMutexLocker lock(&m_queryLock);
    if (m_listContext) {
        pa_context_disconnect(m_listContext);
        pa_context_unref(m_listContext);
        m_listContext = nullptr;
    }
    if (m_listLoop) {
        pa_mainloop_free(m_listLoop);
        m_listLoop = nullptr;
    }
}

// Sends three requests at once and runs the loop until all are answered. Connecting and querying
// each have their own 3000 ms, so a caller may wait for about twice that. On false, out may be
// partly filled and must not be used.
bool C_TPulseAudioDevice::Query(S_TDevices& out)
{
    C_TMutexLocker lock(&m_queryLock);
    bool ok = false;
    if (ConnectListing()) {
        pa_mainloop* loop = m_listLoop;
        pa_context* context = m_listContext;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectMs);
        {
            struct S_TAnswers
            {
                S_TDevices* m_out;
                // One for each request. The server request counts down on its single answer, a
                // list only on its closing call: two sinks make three calls, two that add a device
                // and one that lowers the count.
                int m_pending = 3;
            } answers{&out};
            pa_operation* operations[3] = {
                pa_context_get_server_info(
                    context,
                    [](pa_context*, const pa_server_info* info, void* data) {
                        auto* a = static_cast<S_TAnswers*>(data);
                        // Null info still counts as an answer, leaving the default names empty.
                        if (info) {
                            a->m_out->m_defaultSource = QString::fromUtf8(info->default_source_name);
                            a->m_out->m_defaultSink = QString::fromUtf8(info->default_sink_name);
                        }
                        --a->m_pending;
                    },
                    &answers),
                pa_context_get_source_info_list(
                    context,
                    [](pa_context*, const pa_source_info* info, int last, void* data) {
                        auto* a = static_cast<S_TAnswers*>(data);
                        if (last) {
                            --a->m_pending;
                            return;
                        }
                        // Sources are taken unfiltered and in the order the server lists them;
                        // that order is what the device indexes refer to.
                        a->m_out->m_sources.push_back({QString::fromUtf8(info->description), QString::fromUtf8(info->name),
                                                       info->sample_spec.rate, info->sample_spec.channels});
                    },
                    &answers),
                pa_context_get_sink_info_list(
                    context,
                    [](pa_context*, const pa_sink_info* info, int last, void* data) {
                        auto* a = static_cast<S_TAnswers*>(data);
                        if (last) {
                            --a->m_pending;
                            return;
                        }
                        a->m_out->m_sinks.push_back({QString::fromUtf8(info->description), QString::fromUtf8(info->name),
                                                     info->sample_spec.rate, info->sample_spec.channels});
                    },
                    &answers),
            };
            ok = RunUntil(loop, [&answers] { return answers.m_pending <= 0; }, deadline);
            for (pa_operation* operation : operations) {
                if (!operation) continue;
                // The callbacks point at answers on this stack frame. An unanswered request is
                // cancelled so that a later run of the same loop cannot write into it.
                if (!ok) pa_operation_cancel(operation);
                pa_operation_unref(operation);
            }
        }
    }
    return ok;
}

// Queries into a local list and swaps it in only on success, so a failed query leaves the former
// devices usable. m_listLock is taken just for the assignment, not for the seconds a query may
// last.
bool C_TPulseAudioDevice::Refresh()
{
    S_TDevices devices;
    if (!Query(devices)) return false;
    C_TMutexLocker lock(&m_listLock);
    m_devices = devices;
    return true;
}

int32_t C_TPulseAudioDevice::RegisterAudioCallback(webrtc::AudioTransport* callback)
{
    // Both loops read the pointer anew for each block. With null, captured blocks are discarded
    // and playout carries on with silence.
    m_callback = callback;
    return 0;
}

int32_t C_TPulseAudioDevice::Init()
{
    if (m_initialized) return 0;
    if (!Refresh()) {
        TLOG_WARNING(QStringLiteral("C_TPulseAudioDevice::Init() > no sound server"));
        return -1;
    }
    m_initialized = true;
    return 0;
}

// Threads are stopped before the listing connection closes. It may be called more than once or
// before Init, and Init may follow it, since the listing connection is rebuilt on demand.
int32_t C_TPulseAudioDevice::Terminate()
{
    StopRecording();
    StopPlayout();
    DisconnectListing();
    m_initialized = false;
    return 0;
}

int16_t C_TPulseAudioDevice::PlayoutDevices()
{
    if (!Initialized()) return -1;
    // Counting is what updates the list that DeviceName and the Set calls index into. If the query
    // fails, the count is that of the former list.
    Refresh();
    C_TMutexLocker lock(&m_listLock);
    return int16_t(std::min(m_devices.m_sinks.size(), 32767));
}

int16_t C_TPulseAudioDevice::RecordingDevices()
{
    if (!Initialized()) return -1;
    Refresh();
    C_TMutexLocker lock(&m_listLock);
    return int16_t(std::min(m_devices.m_sources.size(), 32767));
}

// Reads the stored list without refreshing it, so the indexes match the last count. Either buffer
// may be null when the caller does not want it.
int32_t C_TPulseAudioDevice::DeviceName(bool recording, uint16_t index, char* name, char* guid)
{
    C_TMutexLocker lock(&m_listLock);
    const QVector<S_TDevice>& list = recording ? m_devices.m_sources : m_devices.m_sinks;
    if (index >= list.size()) {
        // The list changed since it was counted: an empty name.
        if (name) name[0] = '\0';
        if (guid) guid[0] = '\0';
        return -1;
    }
    if (name) CopyText(list[index].m_name, name, webrtc::kAdmMaxDeviceNameSize);
    if (guid) CopyText(list[index].m_guid, guid, webrtc::kAdmMaxGuidSize);
    return 0;
}

int32_t C_TPulseAudioDevice::PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                               char guid[webrtc::kAdmMaxGuidSize])
{
    return DeviceName(false, index, name, guid);
}

int32_t C_TPulseAudioDevice::RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                                                 char guid[webrtc::kAdmMaxGuidSize])
{
    return DeviceName(true, index, name, guid);
}

// Checked against the stored list only. A running playout keeps its own copy of the device, so the
// choice takes effect at the next StartPlayout.
int32_t C_TPulseAudioDevice::SetPlayoutDevice(uint16_t index)
{
    C_TMutexLocker lock(&m_listLock);
    if (index >= m_devices.m_sinks.size()) return -1;
    m_playingIndex = index;
    return 0;
}

// Whatever type is passed, -1 is stored, which Chosen reads as the server's default.
int32_t C_TPulseAudioDevice::SetPlayoutDevice(WindowsDeviceType)
{
    C_TMutexLocker lock(&m_listLock);
    m_playingIndex = -1;
    return 0;
}

int32_t C_TPulseAudioDevice::SetRecordingDevice(uint16_t index)
{
    C_TMutexLocker lock(&m_listLock);
    if (index >= m_devices.m_sources.size()) return -1;
    m_recordingIndex = index;
    return 0;
}

int32_t C_TPulseAudioDevice::SetRecordingDevice(WindowsDeviceType)
{
    C_TMutexLocker lock(&m_listLock);
    m_recordingIndex = -1;
    return 0;
}

// Answers a copy, so the caller can use it after the lock is released.
C_TPulseAudioDevice::S_TDevice C_TPulseAudioDevice::Chosen(bool recording) const
{
    C_TMutexLocker lock(&m_listLock);
    const QVector<S_TDevice>& list = recording ? m_devices.m_sources : m_devices.m_sinks;
    const int index = recording ? m_recordingIndex : m_playingIndex;
    // An index left over from a longer list falls through to the default: index 2 in a list of two
    // is not used.
    if (index >= 0 && index < list.size()) return list[index];
    const QString& fallback = recording ? m_devices.m_defaultSource : m_devices.m_defaultSink;
    // The default is looked up by name to learn its own rate and channel count.
    for (const S_TDevice& device : list) {
        if (device.m_guid == fallback) return device;
    }
    // The server's default, by no name.
    return S_TDevice();
}

// Only marks playout as allowed. The stream is opened later in PlayLoop, so a device that cannot
// be opened does not show here.
int32_t C_TPulseAudioDevice::InitPlayout()
{
    if (!Initialized()) return -1;
    m_playoutInitialized = true;
    return 0;
}

int32_t C_TPulseAudioDevice::InitRecording()
{
    if (!Initialized()) return -1;
    m_recordingInitialized = true;
    return 0;
}

// Answers 0 once the thread is launched, not once sound plays; if the stream cannot be opened,
// PlayLoop clears m_playing by itself.
int32_t C_TPulseAudioDevice::StartPlayout()
{
    if (!m_playoutInitialized) return -1;
    if (m_playing) return 0;
    S_TDevice device = Chosen(false);
    {
        C_TMutexLocker lock(&m_listLock);
        // Two channels only when stereo is wanted and the device has them: a six-channel device
        // gives 2 with stereo on, and 1 with it off.
        device.m_channels = (m_stereoPlayout && device.m_channels >= 2) ? 2 : 1;
    }
    // A thread that ended by itself (its stream failed) is joined first.
    if (m_playThread.joinable()) m_playThread.join();
    // Set before the thread exists, because PlayLoop tests it, and setting it later could
    // overwrite the false of a stream that failed at once.
    m_playing = true;
    m_playThread = std::thread([this, device] { PlayLoop(device); });
    return 0;
}

// The loop sees the flag between blocks, so this waits for the block in progress. It must not be
// called from the audio callback, where the thread would join itself. InitPlayout is needed again
// before the next start.
int32_t C_TPulseAudioDevice::StopPlayout()
{
    m_playing = false;
    if (m_playThread.joinable()) m_playThread.join();
    m_playoutInitialized = false;
    return 0;
}

int32_t C_TPulseAudioDevice::StartRecording()
{
    if (!m_recordingInitialized) return -1;
    if (m_recording) return 0;
    S_TDevice device = Chosen(true);
    {
        C_TMutexLocker lock(&m_listLock);
        device.m_channels = (m_stereoRecording && device.m_channels >= 2) ? 2 : 1;
    }
    // A thread that ended on its own is still joinable, and assigning over it would end the
    // process.
    if (m_recordThread.joinable()) m_recordThread.join();
    m_recording = true;
    m_recordThread = std::thread([this, device] { RecordLoop(device); });
    return 0;
}

int32_t C_TPulseAudioDevice::StopRecording()
{
    m_recording = false;
    if (m_recordThread.joinable()) m_recordThread.join();
    m_recordingInitialized = false;
    return 0;
}

// The stream is a local, so each way out of this function closes it. On failure m_recording is
// cleared here, which lets StartRecording try again.
void C_TPulseAudioDevice::RecordLoop(S_TDevice device)
{
    C_TPulseRecordStream stream;
    QString error;
    if (!stream.Open(device.m_guid, device.m_rate, device.m_channels, error)) {
        TLOG_WARNING(QStringLiteral("C_TPulseAudioDevice > cannot record from ") + device.m_guid +
                     QStringLiteral(": ") + error);
        m_recording = false;
        return;
    }
    // Frames in a block, that is samples per channel: 44100 Hz gives 441, or 882 samples in
    // stereo.
    const size_t n = device.m_rate / kBlocksPerSecond;
    std::vector<int16_t> block;
    block.reserve(n * device.m_channels);
    while (m_recording) {
        const int got = stream.Take(block, 50, error);
        if (got < 0) {
            TLOG_WARNING(QStringLiteral("C_TPulseAudioDevice > record stream ended: ") + error);
            m_recording = false;
            break;
        }
        // Nothing came within 50 ms; going round again is what lets a stop be noticed on a silent
        // stream.
        if (got == 0) continue;
        // Read once, so the gain applied and the level reported below belong together.
        const quint32 volume = m_microphoneVolume.load();
        ApplyVolume(block.data(), block.size(), volume);
        m_recordLatencyMs = stream.LatencyMs();
        // No lock of this layer is held here.
        if (webrtc::AudioTransport* callback = m_callback.load()) {
            uint32_t newLevel = 0;
            // The delay passed is capture plus playout latency. The volume is rescaled to 0..255,
            // so 32767 becomes 127. newLevel is not read back, so the microphone volume changes
            // only through SetMicrophoneVolume.
            callback->RecordedDataIsAvailable(block.data(), n, sizeof(int16_t) * device.m_channels,
                                              device.m_channels, device.m_rate,
                                              m_recordLatencyMs.load() + m_playLatencyMs.load(), 0,
                                              volume * 255 / kMaxVolume, false, newLevel);
        }
    }
}

void C_TPulseAudioDevice::PlayLoop(S_TDevice device)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, device.m_rate, device.m_channels};
    const size_t n = device.m_rate / kBlocksPerSecond;
    const size_t bytes = n * device.m_channels * sizeof(int16_t);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // The target fill in bytes: a stereo block at 48000 Hz has 1920, so 1920 * 100 / 10 = 19200,
    // ten blocks.
    attr.tlength = uint32_t(bytes * kPlayBufferMs / 10);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(bytes);
    attr.fragsize = uint32_t(-1);
    const QByteArray name = device.m_guid.toUtf8();
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Qellan", PA_STREAM_PLAYBACK, name.isEmpty() ? nullptr : name.constData(),
                                      "playout", &spec, nullptr, &attr, &code);
    if (!stream) {
        TLOG_WARNING(QStringLiteral("C_TPulseAudioDevice > cannot play on ") + device.m_guid + QStringLiteral(": ") +
                     QString::fromUtf8(pa_strerror(code)));
        m_playing = false;
        return;
    }
    std::vector<int16_t> block(n * device.m_channels);
    while (m_playing) {
        size_t written = 0;
        int64_t elapsedMs = 0, ntpMs = 0;
        // The block is reused, so it is cleared first; without a callback, or where the callback
        // fills less, silence plays instead of the previous sound.
        std::fill(block.begin(), block.end(), int16_t(0));
        if (webrtc::AudioTransport* callback = m_callback.load())
            callback->NeedMorePlayData(n, sizeof(int16_t) * device.m_channels, device.m_channels, device.m_rate,
                                       block.data(), written, &elapsedMs, &ntpMs);
        ApplyVolume(block.data(), block.size(), m_speakerVolume.load());
        // Blocks until the server has room: the server's clock paces the playout.
        if (pa_simple_write(stream, block.data(), bytes, &code) < 0) {
            TLOG_WARNING(QStringLiteral("C_TPulseAudioDevice > playout stream ended: ") +
                         QString::fromUtf8(pa_strerror(code)));
            m_playing = false;
            break;
        }
        const pa_usec_t latency = pa_simple_get_latency(stream, &code);
        // On error the latency call answers -1 as an unsigned value; the last good figure is then
        // kept.
        if (latency != pa_usec_t(-1)) m_playLatencyMs = quint32(std::min<pa_usec_t>(latency / 1000, 1000));
    }
    // Discards what the server still holds, so that a stop is heard at once instead of after the
    // buffered sound.
    pa_simple_flush(stream, &code);
    pa_simple_free(stream);
}

int32_t C_TPulseAudioDevice::SpeakerVolumeIsAvailable(bool* available)
{
    *available = true;
    return 0;
}

int32_t C_TPulseAudioDevice::SetSpeakerVolume(uint32_t volume)
{
    // A gain within this program, applied by PlayLoop from its next block; the server's own volume
    // is untouched. 70000 is stored as 65535.
    m_speakerVolume = std::min<uint32_t>(volume, kMaxVolume);
    return 0;
}

int32_t C_TPulseAudioDevice::SpeakerVolume(uint32_t* volume) const
{
    *volume = m_speakerVolume.load();
    return 0;
}

int32_t C_TPulseAudioDevice::MaxSpeakerVolume(uint32_t* maximum) const
{
    *maximum = kMaxVolume;
    return 0;
}

int32_t C_TPulseAudioDevice::MinSpeakerVolume(uint32_t* minimum) const
{
    *minimum = 0;
    return 0;
}

int32_t C_TPulseAudioDevice::MicrophoneVolumeIsAvailable(bool* available)
{
    *available = true;
    return 0;
}

int32_t C_TPulseAudioDevice::SetMicrophoneVolume(uint32_t volume)
{
    // RecordLoop applies this to captured samples before the callback gets them.
    m_microphoneVolume = std::min<uint32_t>(volume, kMaxVolume);
    return 0;
}

int32_t C_TPulseAudioDevice::MicrophoneVolume(uint32_t* volume) const
{
    *volume = m_microphoneVolume.load();
    return 0;
}

int32_t C_TPulseAudioDevice::MaxMicrophoneVolume(uint32_t* maximum) const
{
    *maximum = kMaxVolume;
    return 0;
}

int32_t C_TPulseAudioDevice::MinMicrophoneVolume(uint32_t* minimum) const
{
    *minimum = 0;
    return 0;
}

// Tells what the chosen device can do, whatever SetStereoPlayout has asked for.
int32_t C_TPulseAudioDevice::StereoPlayoutIsAvailable(bool* available) const
{
    *available = Chosen(false).m_channels >= 2;
    return 0;
}

int32_t C_TPulseAudioDevice::SetStereoPlayout(bool enable)
{
    // StartPlayout reads this setting once, so a playout already running keeps its channel count.
    C_TMutexLocker lock(&m_listLock);
    m_stereoPlayout = enable;
    return 0;
}

int32_t C_TPulseAudioDevice::StereoPlayout(bool* enabled) const
{
    // Answers the wish, not the running format: on a mono device it can be true while one channel
    // plays.
    C_TMutexLocker lock(&m_listLock);
    *enabled = m_stereoPlayout;
    return 0;
}

int32_t C_TPulseAudioDevice::StereoRecordingIsAvailable(bool* available) const
{
    *available = Chosen(true).m_channels >= 2;
    return 0;
}

int32_t C_TPulseAudioDevice::SetStereoRecording(bool enable)
{
    C_TMutexLocker lock(&m_listLock);
    m_stereoRecording = enable;
    return 0;
}

int32_t C_TPulseAudioDevice::StereoRecording(bool* enabled) const
{
    C_TMutexLocker lock(&m_listLock);
    *enabled = m_stereoRecording;
    return 0;
}

// The last figure PlayLoop measured. It is at most 1000, so it fits 16 bits, and it is not reset
// when playout stops.
int32_t C_TPulseAudioDevice::PlayoutDelay(uint16_t* delayMs) const
{
    *delayMs = uint16_t(m_playLatencyMs.load());
    return 0;
}
