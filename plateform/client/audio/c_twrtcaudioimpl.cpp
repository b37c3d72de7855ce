/*
 * Carries voice between the audio device, WebRTC's processing and the room link. The engine's
 * thread runs an event loop and owns set-up and device changes. The capture callback processes,
 * meters, encodes and sends the microphone's sound, while the render callback plays the mixer's
 * output with local clips and gives it to the echo canceller. Several settings cross threads as
 * atomics; clips and the raw recording are kept under m_lock. Init() must come before
 * StartAudio(), and StopAudio() must end the callbacks before anything they use is freed.
 */
#include "c_twrtcaudioimpl.h"

#include "c_tclock.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_topusencoder.h"
#include "c_tsequenceraudioadd.h"
#include "c_tsoundbuffer.h"
#include "c_taudiodevicemaker.h"
#include "c_tvoicedetector.h"
#include "i_taudioroomlink.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "tevent.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tmediapayloadheader.h"
#include "tscripteventtypes.h"

#include <api/audio/audio_frame.h>
#include <audio/utility/audio_frame_operations.h>
#include <common_audio/resampler/include/push_resampler.h>
#include <media/engine/adm_helpers.h>
#include <modules/audio_device/include/audio_device.h>
#include <modules/audio_processing/include/audio_processing.h>

#include <QAudioDeviceInfo>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The configuration options the engine reads.
namespace Option {
constexpr int kMicroVolume = 2;
constexpr int kSoundVolume = 4;
constexpr int kMicroDevice = 12;
constexpr int kSoundDevice = 13;
constexpr int kDefaultDevice = 50;
constexpr int kEnableVad = 52;
}  // namespace Option

constexpr int kEngineRate = 48000;
constexpr int kEngineSamples = 480;    // 10 ms at 48 kHz
constexpr int kReverseRate = 32000;    // the echo canceller's far-end reference
constexpr int kHeldPackets = 5;        // 100 ms kept before speech starts
constexpr int kHangoverPackets = 50;   // sending goes on for one second after the last voice
constexpr int kLevelEvery = 6;         // callbacks per level message
constexpr int kMaxRawMs = 10000;
// The capacity of a WebRTC frame, counted over all channels. Both callbacks refuse a larger block,
// so buffers of this size hold any block they accept.
constexpr int kMaxFrameSamples = int(webrtc::AudioFrame::kMaxDataSizeSamples);
constexpr quint32 kMaxVolume = 65535;

// Indices into m_resamplers, one for each stream, since a resampler keeps its filter history from
// block to block. The capture callback uses kToEngine and kToRaw, the render callback kToReverse
// and kToPlayout.
enum Resampler { kToEngine = 1, kToRaw = 2, kToReverse = 3, kToPlayout = 4 };

int LimitPercent(int value)
{
    return std::clamp(value, 0, 99);
}

// Mono at the frame's own rate, in place.
void ToMono(webrtc::AudioFrame& frame)
{
    if (frame.num_channels_ > 1) webrtc::AudioFrameOperations::DownmixChannels(1, &frame);
}

// Resamples a mono frame to rate into out (at most capacity samples); the count written.
int ResampleMono(webrtc::PushResampler<int16_t>& resampler, const webrtc::AudioFrame& frame, int rate,
                 int16_t* out, size_t capacity)
{
    const int from = frame.sample_rate_hz_;
    if (from <= 0 || rate <= 0) return 0;
    if (from == rate) {
        const size_t n = std::min(frame.samples_per_channel_, capacity);
        std::memcpy(out, frame.data(), n * sizeof(int16_t));
        return int(n);
    }
    if (resampler.InitializeIfNeeded(from, rate, 1) != 0) return 0;
    // An error is negative in WebRTC and becomes 0 here, so callers can add the result to an
    // offset or start a fill at it.
    return std::max(0, resampler.Resample(frame.data(), frame.samples_per_channel_, out, capacity));
}

webrtc::AudioProcessing::Config::NoiseSuppression::Level NoiseLevel(int level)
{
    using L = webrtc::AudioProcessing::Config::NoiseSuppression::Level;
    static constexpr L kLevels[] = {L::kLow, L::kModerate, L::kHigh, L::kVeryHigh};
    // Clamped so that a setting out of range still finds an entry: 7 gives kVeryHigh and -1 gives
    // kLow.
    return kLevels[std::clamp(level, 0, 3)];
}

webrtc::AudioProcessing::Config::GainController1::Mode GainMode(int mode)
{
    using M = webrtc::AudioProcessing::Config::GainController1::Mode;
    static constexpr M kModes[] = {M::kAdaptiveAnalog, M::kAdaptiveDigital, M::kFixedDigital};
    return kModes[std::clamp(mode, 0, 2)];
}

QString DeviceName(webrtc::AudioDeviceModule* module, bool recording, int index, QString* guid = nullptr)
{
    char name[webrtc::kAdmMaxDeviceNameSize] = {};
    char id[webrtc::kAdmMaxGuidSize] = {};
    const int32_t result = recording ? module->RecordingDeviceName(uint16_t(index), name, id)
                                     : module->PlayoutDeviceName(uint16_t(index), name, id);
    // A failed query leaves both strings empty, and the zero forced into the last byte keeps
    // fromUtf8() inside the buffers.
    if (result != 0) name[0] = id[0] = '\0';
    name[webrtc::kAdmMaxDeviceNameSize - 1] = id[webrtc::kAdmMaxGuidSize - 1] = '\0';
    if (guid) *guid = QString::fromUtf8(id);
    return QString::fromUtf8(name);
}
}  // namespace

// A missing option reader is replaced by one that answers 0, so m_options can be called unchecked.
// The frames are allocated once here and reused by the audio callbacks.
C_TWRTCAudioImpl::C_TWRTCAudioImpl(const AudioSettings& settings, OptionReader options, int targetBitrate,
                                   I_TAudioRoomLink* roomLink, C_TSequencerAudioAdd* mixer,
                                   std::atomic<qint64>* lastVoiceTime)
    : m_settings(settings),
      m_options(options ? std::move(options) : OptionReader([](int) { return 0; })),
      m_roomLink(roomLink),
      m_mixer(mixer),
      m_lastVoiceTime(lastVoiceTime),
      m_captureFrame(std::make_unique<webrtc::AudioFrame>()),
      m_playFrame(std::make_unique<webrtc::AudioFrame>()),
      m_mixFrame(std::make_unique<webrtc::AudioFrame>()),
      m_reverseFrame(std::make_unique<webrtc::AudioFrame>()),
      m_rawFrame(std::make_unique<webrtc::AudioFrame>())
{
    // With kDefaultDevice set, the stored choices count a default entry first: 0 becomes -1, which
    // Init() turns into the default communication device, and 1 becomes device 0.
    const int shift = m_options(Option::kDefaultDevice) != 0 ? 1 : 0;
    m_recordingIndex = m_options(Option::kMicroDevice) - shift;
    m_playingIndex = m_options(Option::kSoundDevice) - shift;
    m_speakerVolume = LimitPercent(m_options(Option::kSoundVolume));
    m_microVolume = LimitPercent(m_options(Option::kMicroVolume));
    m_vad = m_options(Option::kEnableVad) != 0;
    m_targetBitrate = targetBitrate;
    // Sized once for the largest block, so that the render thread allocates nothing when it mixes
    // clips.
    m_clipScratch.resize(size_t(kMaxFrameSamples));
    m_reverseOut.resize(size_t(kMaxFrameSamples));
    // Non-blocking, so that neither the render thread's write nor the engine's read can wait. If
    // creation fails, finished clips are still freed when run() leaves its loop.
    m_finishedWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

C_TWRTCAudioImpl::~C_TWRTCAudioImpl()
{
    // The notifier in run() watches this descriptor, so the thread must have ended before the
    // object is destroyed.
    if (m_finishedWake >= 0) close(m_finishedWake);
}

void C_TWRTCAudioImpl::run()
{
    m_engineThread.Detach();
    Init();
    // Clips that the render thread finished are freed here, woken by it.
    std::unique_ptr<QSocketNotifier> finished;
    if (m_finishedWake >= 0) {
        // Made here and not in the constructor, so that it belongs to this thread and exec()
        // delivers its signal. As the connection's context it also makes the slot run here.
        finished = std::make_unique<QSocketNotifier>(m_finishedWake, QSocketNotifier::Read);
        connect(finished.get(), &QSocketNotifier::activated, finished.get(), [this] {
            eventfd_t count = 0;
            // Reading sets the counter back to zero; otherwise the descriptor would stay readable
            // and the notifier would fire again and again. Several clips finished before the read
            // need one pass only.
            eventfd_read(m_finishedWake, &count);
            FreeFinishedClips();
        });
    }
    // Released after a failed Init() too, so that WaitInitialised() does not hang on a machine
    // without a usable device.
    m_initialised.release();
    exec();
    FreeFinishedClips();
}

void C_TWRTCAudioImpl::FreeFinishedClips()
{
    std::list<std::unique_ptr<C_TSoundBuffer>> finished;
    {
        C_TMutexLocker lock(&m_lock);
        // Only the swap is done under the lock. The clips die when the local list goes out of
        // scope, so the render thread does not wait for their destructors.
        finished.swap(m_finished);
    }
    // Each clip's destructor logs its line, away from the render thread.
}

void C_TWRTCAudioImpl::WaitInitialised()
{
    // The permit is taken and given back at once, so it serves any number of waiters and later
    // calls return immediately.
    m_initialised.acquire();
    m_initialised.release();
}

rtc::scoped_refptr<webrtc::AudioDeviceModule> C_TWRTCAudioImpl::Module() const
{
    // The caller gets its own reference, which keeps the module alive even if Shut() clears
    // m_module in the meantime.
    C_TMutexLocker lock(&m_moduleLock);
    return m_module;
}

bool C_TWRTCAudioImpl::HasDeviceModule() const
{
    return Module() != nullptr;
}

// Scales a percentage to the device's own range, rounding down and stopping at the maximum: with a
// maximum of 255, 50 gives 127 and 150 gives 255.
quint32 C_TWRTCAudioImpl::VolumeOf(quint32 percent, quint32 maximum) const
{
    // 64 bits: a script may pass any percentage.
    return quint32(std::min<quint64>(quint64(percent) * maximum / 100, maximum));
}

void C_TWRTCAudioImpl::Init()
{
    TASSERT_ON_THREAD(m_engineThread);
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init()  START"));
    m_firstFrame = true;
    m_rtpTimestamp = 0;
    m_rtpSequence = 0;
    for (auto& resampler : m_resamplers) resampler = std::make_unique<webrtc::PushResampler<int16_t>>();
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init()  New ressamplers ok"));

    m_encoder = std::make_unique<C_TOpusEncoder>(m_targetBitrate.load());
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init()  New Opus encoders ok"));
    // The jitter buffers are the mixer's, one per client; the line stays for the log's readers.
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init()  New NetEq ok"));

    rtc::scoped_refptr<webrtc::AudioDeviceModule> module = C_TAudioDeviceMaker::Make();
    if (!module) {
        TLOG_ERROR(QStringLiteral("C_TWRTCAudioImpl::Init( cannot create AudioDeviceModule  "
                                  "webrtc::AudioDeviceModule::kPlatformDefaultAudio"));
        return;
    }
    m_detector = C_TVoiceDetector::Create();
    m_vadLevel = 3;
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() Audio device created ok"));

    // WebRTC's helper ends the process when the module's own Init fails: that runs first, and
    // the helper's own Init then finds the module initialised.
    if (module->Init() != 0) {
        TLOG_ERROR(QStringLiteral("C_TWRTCAudioImpl::Init() AudioDeviceModule init failed"));
        return;
    }
    webrtc::adm_helpers::Init(module.get());
    {
        // Published only once it is initialised: the other methods take a non-null Module() as a
        // device ready for use, and return early on null.
        C_TMutexLocker lock(&m_moduleLock);
        m_module = module;
    }

    m_processing = webrtc::AudioProcessingBuilder().Create();
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() new Audio processing ok"));

    // The module was initialised above; the line stays for the log's readers.
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() AudioDeviceModule init ok"));
    if (module->BuiltInAECIsAvailable()) module->EnableBuiltInAEC(m_settings.m_builtInEchoCancellation);

    if (m_processing) {
        // All four streams, near and far, in and out, start as 48 kHz mono. WebRTC initialises
        // itself again when a later frame comes in another format.
        const webrtc::StreamConfig stream(kEngineRate, 1);
        m_processing->Initialize(webrtc::ProcessingConfig({stream, stream, stream, stream}));
    }
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() Audio processing init ok"));
    // One configuration carries every processing setting, applied once.
    ApplyProcessingConfig();
    // No channel object in this WebRTC: the line marks the end of the processing set-up.
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() Channel Created ok"));

    const int recordingCount = std::max<int>(0, module->RecordingDevices());
    // An index that no longer exists falls back to the default device: 3 with two devices present
    // becomes -1. SelectDevice() differs, as it takes device 0 in that case.
    if (m_recordingIndex >= recordingCount || m_recordingIndex < 0) m_recordingIndex = -1;
    const int32_t recordingSelected =
        m_recordingIndex < 0 ? module->SetRecordingDevice(webrtc::AudioDeviceModule::kDefaultCommunicationDevice)
                             : module->SetRecordingDevice(uint16_t(m_recordingIndex.load()));
    const int32_t microphone = module->InitMicrophone();
    TLOG1(QStringLiteral("C_TWRTCAudioImpl::Init() InitMicrophone ok ") + QString::number(recordingSelected) +
          QLatin1Char('-') + QString::number(microphone));

    uint32_t maximum = 0;
    // The earlier maximum is kept when the query fails or reports 0, since a maximum of 0 would
    // make VolumeOf() give silence for every percentage.
    if (module->MaxMicrophoneVolume(&maximum) == 0 && maximum > 0) m_maxMicroVolume = maximum;
    module->SetMicrophoneVolume(VolumeOf(quint32(m_microVolume.load()), m_maxMicroVolume));
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() volume mic ok"));

    const int playingCount = std::max<int>(0, module->PlayoutDevices());
    if (m_playingIndex >= playingCount || m_playingIndex < 0) m_playingIndex = -1;
    const int32_t playingSelected =
        m_playingIndex < 0 ? module->SetPlayoutDevice(webrtc::AudioDeviceModule::kDefaultCommunicationDevice)
                           : module->SetPlayoutDevice(uint16_t(m_playingIndex.load()));
    const int32_t speaker = module->InitSpeaker();
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() speaker ok ") + QString::number(playingSelected) +
          QLatin1Char('-') + QString::number(speaker));

    // Cleared so that the microphone's maximum cannot be taken for the speaker's.
    maximum = 0;
    if (module->MaxSpeakerVolume(&maximum) == 0 && maximum > 0) m_maxSpeakerVolume = maximum;
    module->SetSpeakerVolume(VolumeOf(quint32(m_speakerVolume.load()), m_maxSpeakerVolume));
    module->SetStereoPlayout(true);
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() volume speaker ok"));
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::Init() END"));
}

// ApplyConfig() replaces the whole configuration, so each call fills a fresh one from m_settings.
// To change one setting, change its field and call this again, as SetAGC() does; a field left out
// here would go back to WebRTC's default.
void C_TWRTCAudioImpl::ApplyProcessingConfig()
{
    if (!m_processing) return;
    webrtc::AudioProcessing::Config config;
    config.high_pass_filter.enabled = m_settings.m_highPassFilter;
    config.pre_amplifier.enabled = false;
    config.pre_amplifier.fixed_gain_factor = 1.0f;
    config.gain_controller2.enabled = true;
    config.gain_controller2.fixed_digital.gain_db = 0.0f;
    config.noise_suppression.enabled = m_settings.m_noiseSuppression;
    config.noise_suppression.level = NoiseLevel(m_settings.m_noiseSuppressionLevel);
    config.echo_canceller.enabled = m_settings.m_echoCancellation;
    config.gain_controller1.enabled = m_settings.m_gainControl;
    config.gain_controller1.mode = GainMode(m_settings.m_gainControlMode);
    // Both values are held to the ranges that this gain controller accepts. The target is counted
    // downwards from full scale, so 3 means -3 dBFS and a larger number is quieter.
    config.gain_controller1.compression_gain_db = std::clamp(m_settings.m_compressionGain, 0, 90);
    config.gain_controller1.target_level_dbfs = std::clamp(m_settings.m_targetLevel, 0, 31);
    config.gain_controller1.enable_limiter = true;
    // Enabled by default in this WebRTC: set from the field.
    config.gain_controller1.analog_gain_controller.enabled = m_settings.m_experimentalGainControl;
    config.gain_controller1.analog_gain_controller.startup_min_volume = m_settings.m_startupMinVolume;
    config.gain_controller1.analog_gain_controller.clipped_level_min = 70;
    m_processing->ApplyConfig(config);
}

QStringList C_TWRTCAudioImpl::GetRecordingDevices()
{
    return DeviceNames(true);
}

QStringList C_TWRTCAudioImpl::GetPlayingDevices()
{
    return DeviceNames(false);
}

QStringList C_TWRTCAudioImpl::DeviceNames(bool recording)
{
    // Held during the whole enumeration, so that Shut() cannot clear m_module between the count
    // and the names.
    C_TMutexLocker lock(&m_moduleLock);
    if (!m_module) return {};
    const int count = std::max<int>(0, recording ? m_module->RecordingDevices() : m_module->PlayoutDevices());
    std::atomic<bool>& logged = recording ? m_recordingListLogged : m_playingListLogged;
    // The exchange lets the comparison with Qt's count run once for each direction, however often
    // the list is asked for.
    if (!logged.exchange(true)) {
        const int qt = QAudioDeviceInfo::availableDevices(recording ? QAudio::AudioInput : QAudio::AudioOutput).size();
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        if (qt != count && backEnd)
            backEnd->LogInfo(recording ? QStringLiteral("RECORD_DEVICES") : QStringLiteral("PLAY_DEVICES"),
                             QStringLiteral("Detect %1 with webrtc and %2 with Qt.").arg(count).arg(qt));
    }
    QStringList names;
    // The position in the list is the device's index. A device whose name cannot be read gives an
    // empty entry, which keeps the positions after it right.
    for (int i = 0; i < count; ++i) names << DeviceName(m_module.get(), recording, i);
    return names;
}

void C_TWRTCAudioImpl::Shut()
{
    TASSERT_ON_THREAD(m_engineThread);
    // The loop always quits, so that the manager's wait ends without a device module too.
    if (rtc::scoped_refptr<webrtc::AudioDeviceModule> module = Module()) {
        // The streams stop first, so that no callback is running when the callback pointer, the
        // resamplers and the encoder go away.
        StopAudio();
        module->RegisterAudioCallback(nullptr);
        module->Terminate();
        for (auto& resampler : m_resamplers) resampler.reset();
        m_encoder.reset();
        {
            // GetRawRecording() may be copying this buffer on another thread.
            C_TMutexLocker lock(&m_lock);
            m_rawActive = false;
            m_raw.clear();
            m_raw.shrink_to_fit();
            m_rawWrite = 0;
            m_rawEndMs = 0;
        }
        C_TMutexLocker lock(&m_moduleLock);
        // The local reference outlives this lock, so if it is the last one, the module is
        // destroyed with m_moduleLock already free.
        m_module = nullptr;
    }
    quit();
}

void C_TWRTCAudioImpl::StartAudio()
{
    TASSERT_ON_THREAD(m_engineThread);
    rtc::scoped_refptr<webrtc::AudioDeviceModule> module = Module();
    if (!module) return;
    // Registered before either stream starts, so that the first blocks already reach the
    // callbacks.
    module->RegisterAudioCallback(this);
    module->InitSpeaker();
    module->InitPlayout();
    module->SetStereoPlayout(true);
    module->SetSpeakerVolume(VolumeOf(quint32(m_speakerVolume.load()), m_maxSpeakerVolume));
    module->StartPlayout();
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::StartAudio() StartPlayout ok"));
    module->InitMicrophone();
    module->InitRecording();
    module->SetMicrophoneVolume(VolumeOf(quint32(m_microVolume.load()), m_maxMicroVolume));
    module->StartRecording();
    TLOG2(QStringLiteral("C_TWRTCAudioImpl::StartAudio() StartRecording ok"));
    // Set last: a capture callback that runs before this may encode a packet, but it does not send
    // it.
    m_running = true;
    PostNotRecording();
}

void C_TWRTCAudioImpl::StopAudio()
{
    TASSERT_ON_THREAD(m_engineThread);
    // Cleared before the streams stop, so that a capture callback still running sends nothing
    // more.
    m_running = false;
    rtc::scoped_refptr<webrtc::AudioDeviceModule> module = Module();
    if (module) {
        module->StopRecording();
        module->StopPlayout();
    }
    // With the identities forgotten, the next SelectDevice() applies its choice even if it names
    // the same device as before.
    m_recordingIdentity.clear();
    m_playingIdentity.clear();
    // The capture callback has ended: its ring and detectors are the engine's again.
    for (auto& held : m_ring) held.reset();
    m_ringIndex = 0;
    if (m_detector) m_detector->Reset();
}

void C_TWRTCAudioImpl::MuteSpeaker(bool mute)
{
    TASSERT_ON_THREAD(m_engineThread);
    m_speakerMuted = mute;
    TLOG_SIGNIFICANT(mute ? QStringLiteral("Speaker OFF") : QStringLiteral("Speaker ON"));
}

void C_TWRTCAudioImpl::MuteMicro(bool mute)
{
    TASSERT_ON_THREAD(m_engineThread);
    // Only encoding and sending stop: the capture callback still processes the sound, feeds a raw
    // recording and posts levels.
    m_microMuted = mute;
    TLOG_SIGNIFICANT(mute ? QStringLiteral("Micro OFF") : QStringLiteral("Micro ON"));
    if (mute) PostNotRecording();
}

void C_TWRTCAudioImpl::SetAGC(bool on)
{
    TASSERT_ON_THREAD(m_engineThread);
    if (!m_processing) return;
    m_settings.m_gainControl = on;
    ApplyProcessingConfig();
}

void C_TWRTCAudioImpl::SetVAD(bool on)
{
    TASSERT_ON_THREAD(m_engineThread);
    m_vad = on;
}

void C_TWRTCAudioImpl::SetVADLevel(int level)
{
    TASSERT_ON_THREAD(m_engineThread);
    // The cast turns a negative level into a huge number, so one comparison refuses both ends: -1
    // becomes 4294967295. A refused level leaves the current one in place.
    if (quint32(level) <= 3) m_vadLevel = level;
}

void C_TWRTCAudioImpl::SetSpeakerVolume(quint32 percent)
{
    TASSERT_ON_THREAD(m_engineThread);
    // Kept even without a module, and given to the device again by each StartAudio(). The cap lets
    // any quint32 fit the int that stores it.
    m_speakerVolume = int(std::min<quint32>(percent, quint32(std::numeric_limits<int>::max())));
    if (rtc::scoped_refptr<webrtc::AudioDeviceModule> module = Module())
        module->SetSpeakerVolume(VolumeOf(percent, m_maxSpeakerVolume));
}

void C_TWRTCAudioImpl::SetMicroVolume(quint32 percent)
{
    TASSERT_ON_THREAD(m_engineThread);
    m_microVolume = int(std::min<quint32>(percent, quint32(std::numeric_limits<int>::max())));
    if (rtc::scoped_refptr<webrtc::AudioDeviceModule> module = Module())
        module->SetMicrophoneVolume(VolumeOf(percent, m_maxMicroVolume));
}

void C_TWRTCAudioImpl::SetRecordingDevice(int index)
{
    TASSERT_ON_THREAD(m_engineThread);
    SelectDevice(true, index);
}

void C_TWRTCAudioImpl::SetPlayingDevice(int index)
{
    TASSERT_ON_THREAD(m_engineThread);
    SelectDevice(false, index);
}

// Switches one direction to another device. Both streams are stopped for it, and restarted only if
// they were running. Nothing is interrupted when the device asked for is already the one chosen
// here.
void C_TWRTCAudioImpl::SelectDevice(bool recording, int index)
{
    rtc::scoped_refptr<webrtc::AudioDeviceModule> module = Module();
    if (!module) return;
    QString& identity = recording ? m_recordingIdentity : m_playingIdentity;
    QString& other = recording ? m_playingIdentity : m_recordingIdentity;
    std::atomic<int>& stored = recording ? m_recordingIndex : m_playingIndex;
    const QString prefix = recording ? QStringLiteral("C_TWRTCAudioImpl::SetRecordingDevice() InitMicrophone ")
                                     : QStringLiteral("C_TWRTCAudioImpl::SetPlayingDevice() InitPlayout ");
    // Read now, because StopAudio() clears m_running.
    const bool wasRunning = m_running;
    // The same shift as in the constructor: with a default entry in the list, 0 becomes -1 and
    // means the default device.
    if (m_options(Option::kDefaultDevice) != 0) --index;
    QString guid, name;
    if (index < 0) {
        if (identity == QLatin1String("auto")) return;
        guid = QStringLiteral("auto");
        index = -1;
    } else {
        const int count = std::max<int>(0, recording ? module->RecordingDevices() : module->PlayoutDevices());
        if (count == 0) return;
        // A choice beyond the list takes the first device; an empty list has already left the
        // current device as it was.
        if (index >= count) index = 0;
        name = DeviceName(module.get(), recording, index, &guid);
        if (guid == identity) return;
    }
    // The other direction's identity stays: only this one is chosen again.
    const QString kept = other;
    StopAudio();
    other = kept;
    identity = guid;
    stored = index;
    if (index < 0) {
        if (recording)
            module->SetRecordingDevice(webrtc::AudioDeviceModule::kDefaultCommunicationDevice);
        else
            module->SetPlayoutDevice(webrtc::AudioDeviceModule::kDefaultCommunicationDevice);
        TLOG1(prefix + (recording ? QStringLiteral("default device") : QStringLiteral("default")));
    } else {
        if (recording)
            module->SetRecordingDevice(uint16_t(index));
        else
            module->SetPlayoutDevice(uint16_t(index));
        TLOG1(prefix + name);
    }
    if (wasRunning) StartAudio();
}

// Prepares a mono buffer of at most kMaxRawMs, which the capture callback then fills through
// RecordRaw(). A call during a recording starts it afresh, and a duration of 0 records nothing.
void C_TWRTCAudioImpl::StartLocalRawRecord(int ms)
{
    TASSERT_ON_THREAD(m_engineThread);
    const int duration = std::clamp(ms, 0, kMaxRawMs);
    const int p = m_playoutSamples.load();
    C_TMutexLocker lock(&m_lock);
    // p is the number of samples in 10 ms of playout, so 480 and 3000 ms give 480 * 3000 / 10 =
    // 144000 samples, at a rate of 48000.
    m_raw.assign(size_t(qint64(p) * duration / 10), 0);
    m_rawRate = quint32(p) * 100;
    m_rawEndMs = C_TClock::MonotonicMs() + duration;
    m_rawWrite = 0;
    m_rawActive = !m_raw.empty();
}

// Copies the recording under the lock, so that the caller can read it while capture goes on.
// m_samples points into m_storage and is valid only as long as that is held. m_frames counts the
// whole buffer, including zeros not yet overwritten.
RawRecording C_TWRTCAudioImpl::GetRawRecording() const
{
    RawRecording copy;
    C_TMutexLocker lock(&m_lock);
    auto storage = std::make_shared<const std::vector<qint16>>(m_raw);
    copy.m_frames = quint32(storage->size());
    copy.m_samples = storage->empty() ? nullptr : storage->data();
    copy.m_rate = m_rawRate;
    copy.m_channels = 1;
    copy.m_storage = std::move(storage);
    return copy;
}

void C_TWRTCAudioImpl::SetTargetBitrate(int bitsPerSecond)
{
    TASSERT_ON_THREAD(m_engineThread);
    // The target first, then its flag: the capture thread reads them in that order.
    m_targetBitrate.store(bitsPerSecond);
    m_bitrateChanged.store(true);
}

void C_TWRTCAudioImpl::SetAllowMic(bool allow)
{
    TASSERT_ON_THREAD(m_engineThread);
    // The exchange returns the former value, so only a real change is logged.
    if (m_microAllowed.exchange(allow) != allow)
        TLOG1(QStringLiteral(" C_TWRTCAudioImpl::SetAllowMic ") + (allow ? QStringLiteral("true") : QStringLiteral("false")));
}

void C_TWRTCAudioImpl::SetAllowSpeaker(bool allow)
{
    TASSERT_ON_THREAD(m_engineThread);
    if (m_speakerAllowed.exchange(allow) != allow)
        TLOG1(QStringLiteral(" C_TWRTCAudioImpl::SetAllowSpeaker ") +
              (allow ? QStringLiteral("true") : QStringLiteral("false")));
}

// Turns the distance between the highest and lowest sample into a logarithmic level. A span of 0
// gives 0, 6553 gives 30 and the full 65535 gives 104, so the result can pass 100. The subtraction
// is done in 32 bits because the full span does not fit a qint16.
int C_TWRTCAudioImpl::Level(qint16 max, qint16 min)
{
    const qint32 span = qint32(max) - qint32(min);
    return int(100.0f * std::log10(float(span) / 6553.0f + 1.0f));
}

void C_TWRTCAudioImpl::PostMicLevel(int level)
{
    // The window's handler belongs to the GUI thread.
    PostToGuiThread([level] {
        if (C_TMain* main = C_TMain::Get()) main->SendToGUI(TGuiMessage::CORE_MIC_LEVEL, level, QString());
    });
}

void C_TWRTCAudioImpl::PostNotRecording()
{
    // The event manager is the GUI thread's, which may end or replace it while this thread
    // runs: the event is posted from there, on the controller of that moment.
    PostToGuiThread([] {
        TEvent event(TScriptEvent::NotRecording);
        event.m_flag = false;
        if (C_TMain* main = C_TMain::Get()) {
            if (C_TEventManager* events = main->GetEventManager()) events->PostEvent(event);
        }
    });
}

// Takes one block from the microphone to the room: raw recording, processing, level, voice
// detection, encoding, then holding or sending. Each early return ends the work for this block
// only. The device's microphone level is handed back unchanged in newMicLevel.
int32_t C_TWRTCAudioImpl::RecordedDataIsAvailable(const void* samples, size_t n, size_t, size_t channels,
                                                  uint32_t rate, uint32_t totalDelayMs, int32_t, uint32_t micLevel,
                                                  bool keyPressed, uint32_t& newMicLevel)
{
    // Runs on the device's capture thread every 10 ms: no waiting, no long lock.
    newMicLevel = micLevel;
    if (!samples || n == 0 || channels == 0 || channels > 2 || n * channels > size_t(kMaxFrameSamples)) return 0;
    if (m_firstFrame.exchange(false))
        TLOG1(QStringLiteral("C_TWRTCAudioImpl::RecordedDataIsAvailable First audio frame : get ") +
              QString::number(n) + QStringLiteral(" samples."));
    if (m_processing) {
        // WebRTC wants these values before the ProcessStream() of the same block. They are capped
        // before the cast, so that a huge value cannot become negative.
        m_processing->set_stream_delay_ms(int(std::min<uint32_t>(totalDelayMs, 500)));
        m_processing->set_stream_analog_level(int(std::min<uint32_t>(micLevel, 255)));
        m_processing->set_stream_key_pressed(keyPressed);
    }
    // The engine's thread only raises the flag; the encoder is touched here, on the thread that
    // encodes. A target stored just after the exchange raises the flag again, so it is applied on
    // the next block at the latest.
    if (m_bitrateChanged.exchange(false) && m_encoder) {
        const int target = m_targetBitrate.load();
        m_encoder->SetNetwork(m_roomLink ? m_roomLink->RoundTripMs() : 0,
                              m_roomLink ? float(m_roomLink->LossPercent() / 100.0) : 0.0f, target);
    }

    webrtc::AudioFrame& frame = *m_captureFrame;
    // UpdateFrame() copies the block, so the processing in place below does not alter the device's
    // buffer.
    frame.UpdateFrame(0, static_cast<const int16_t*>(samples), n, int(rate), webrtc::AudioFrame::kNormalSpeech,
                      webrtc::AudioFrame::kVadUnknown, channels);
    // The lock only while a recording runs: the GUI thread may hold it to copy one.
    if (m_rawActive.load()) RecordRaw(frame);
    if (m_processing) {
        const webrtc::StreamConfig stream(int(rate), channels);
        m_processing->ProcessStream(frame.data(), stream, stream, frame.mutable_data());
    }

    const int16_t* processed = frame.data();
    // Starting from the opposite extremes lets the first sample set both values; n is not zero
    // here.
    int16_t high = std::numeric_limits<int16_t>::min(), low = std::numeric_limits<int16_t>::max();
    for (size_t i = 0; i < n; ++i) {
        high = std::max(high, processed[i]);
        low = std::min(low, processed[i]);
    }
    // One message in six blocks, about 60 ms apart. It shows the level of this block alone, not a
    // peak over the six.
    if (++m_levelCounter == kLevelEvery) {
        m_levelCounter = 0;
        PostMicLevel(Level(high, low));
    }

    // From here on the work is for the room only. While sending is off, m_rtpTimestamp stands
    // still and neither the detector nor the encoder runs.
    if (m_microMuted || !m_microAllowed || !m_roomLink || !m_roomLink->CanSend()) return 0;

    // The processed frame is the capture thread's own: mixed down in place.
    ToMono(frame);
    // The detector and the encoder need exactly 480 samples, so a missing resampler or a short
    // result leaves silence in the rest. A 44.1 kHz block of 441 samples becomes 480.
    int16_t samples48[kEngineSamples] = {};
    if (m_resamplers[kToEngine])
        ResampleMono(*m_resamplers[kToEngine], frame, kEngineRate, samples48, size_t(kEngineSamples));
    // Advances for silent blocks too, so the receiver can see a pause as a jump in the timestamps
    // although the sequence numbers run on.
    m_rtpTimestamp += kEngineSamples;

    // Without detection, each block counts as voice.
    int result = 1;
    if (m_vad && m_detector) result = m_detector->Process(m_vadLevel.load(), samples48, kEngineSamples);
    // A detector error (-1) counts as voice, so speech is not lost to a failure. A result of 1
    // also carries over to the next block: results 1, 0, 0 give voice, voice, none. An error does
    // not carry over.
    const bool voice = m_previousVoice == 1 || result != 0;
    m_previousVoice = result;
    if (voice) {
        if (m_lastVoiceTime) m_lastVoiceTime->store(C_TClock::WallMs());
        m_roomLink->MarkLocalSpeaking();
        // Counted in packets sent, this one included, so up to fifty go out after the last voiced
        // block before holding starts again.
        m_hangover = kHangoverPackets;
    }

    if (!m_encoder) return 0;
    // The encoder's buffer is reused; the message takes the one copy it owns.
    const rtc::ArrayView<const uint8_t> packet = m_encoder->EncodeInPlace(m_rtpTimestamp, samples48);
    // No packet came from this call; the timestamp and the voice state have moved on all the same.
    if (packet.empty()) return 0;
    auto message = std::make_unique<S_TSoundBuffer>();
    message->SetOwnedSamples(reinterpret_cast<const char*>(packet.data()), quint16(std::min<size_t>(packet.size(), 0xffff)));
    message->m_sessionId = m_roomLink->SessionId();
    // The timestamp travels with the message, because a held packet must later go out with the
    // time of its own capture.
    message->m_counter = m_rtpTimestamp;

    // In silence the packet replaces the oldest in the ring, and m_ringIndex then points to the
    // next oldest: after slot 4 comes slot 0. When voice returns, these packets give the listener
    // the start of the word, which the detector noticed too late.
    if (!voice && m_hangover <= 0) {
        m_ring[size_t(m_ringIndex)] = std::move(message);
        m_ringIndex = (m_ringIndex + 1) % kHeldPackets;
        return 0;
    }
    if (!m_roomLink->HasSender() || !m_running) return 0;
    const int slot = m_roomLink->LocalSlot();
    // Starts at the oldest packet: with m_ringIndex at 2 the order is 2, 3, 4, 0, 1. Sending moves
    // each one out, so the slots are empty for the next packet.
    for (int i = 0; i < kHeldPackets; ++i) {
        auto& held = m_ring[size_t((m_ringIndex + i) % kHeldPackets)];
        if (!held) continue;
        // Read before the call, since the order in which arguments are evaluated could move the
        // message away first.
        const quint32 timestamp = held->m_counter;
        SendHeld(std::move(held), timestamp, slot);
    }
    SendHeld(std::move(message), m_rtpTimestamp, slot);
    --m_hangover;
    return 0;
}

void C_TWRTCAudioImpl::RecordRaw(const webrtc::AudioFrame& frame)
{
    const int p = m_playoutSamples.load();
    C_TMutexLocker lock(&m_lock);
    // The recording ends when its time is over or when one more block would reach the end of the
    // buffer. The check is made under the lock because another thread may have replaced or cleared
    // m_raw since the callback read m_rawActive.
    if (m_raw.empty() || C_TClock::MonotonicMs() >= m_rawEndMs || m_rawWrite + quint32(p) >= m_raw.size() ||
        !m_resamplers[kToRaw]) {
        m_rawActive = false;
        return;
    }
    const webrtc::AudioFrame* mono = &frame;
    if (frame.num_channels_ > 1) {
        // Mixed down on a copy: the capture frame must keep its channels for ProcessStream(),
        // which runs next.
        m_rawFrame->CopyFrom(frame);
        ToMono(*m_rawFrame);
        mono = m_rawFrame.get();
    }
    // Advances by what was really written, so a failed conversion leaves no hole in the recording.
    m_rawWrite += quint32(ResampleMono(*m_resamplers[kToRaw], *mono, p * 100, m_raw.data() + m_rawWrite,
                                       std::min<size_t>(size_t(p), m_raw.size() - m_rawWrite)));
}

void C_TWRTCAudioImpl::SendHeld(std::unique_ptr<S_TSoundBuffer> message, quint32 timestamp, int slot)
{
    S_TRtpHeader header;
    header.m_marker = false;
    header.m_payloadType = C_TOpusEncoder::kPayloadType;
    header.m_comfortNoise = false;
    header.m_channels = 1;
    header.m_frameType = 1;
    // Numbered when sent, not when encoded, so packets overwritten in the ring leave no gap that
    // would look like loss.
    header.m_sequenceNumber = m_rtpSequence++;
    // The room's slot of the local client serves as the stream's identifier.
    header.m_ssrc = quint32(slot);
    header.m_timestamp = timestamp;
    WriteAudioPayloadHeader(header, message->m_mediaHeader);
    m_roomLink->Send(std::move(message));
}

// Fills one block for the speaker: the mix if there is one to play, otherwise silence, with the
// local clips on top in both cases. samplesOut counts the samples of all channels.
int32_t C_TWRTCAudioImpl::NeedMorePlayData(size_t n, size_t bytesPerSample, size_t channels, uint32_t rate,
                                           void* destination, size_t& samplesOut, int64_t* elapsedMs, int64_t* ntpMs)
{
    // Runs on the device's render thread every 10 ms: no waiting, no long lock.
    samplesOut = 0;
    if (!destination || n == 0 || channels == 0 || channels > 2 || n * channels > size_t(kMaxFrameSamples)) return 0;
    // The raw recording and CreateSoundBuffer() take their block length and rate from this value:
    // 480 samples mean 48 kHz.
    m_playoutSamples = int(n);
    // The smaller of the two sizes, so that the write stays within what the caller described. For
    // 480 stereo frames of 4 bytes, both are 1920.
    const size_t bytes = std::min(n * bytesPerSample, n * channels * sizeof(int16_t));
    // Mix() stands before the mute tests, so the mixer keeps being called at its usual pace while
    // the speaker is muted.
    if (m_roomLink && m_roomLink->CanPlay() && m_mixer && m_mixer->Mix(m_mixFrame.get()) == 0 && !m_speakerMuted &&
        m_speakerAllowed) {
        // The mix is played as it is when the device takes its format.
        webrtc::AudioFrame* target = m_mixFrame.get();
        if (m_mixFrame->sample_rate_hz_ != int(rate) || m_mixFrame->num_channels_ != channels) {
            target = m_playFrame.get();
            webrtc::AudioFrame& play = *target;
            int16_t resampled[kMaxFrameSamples];
            const int count = m_resamplers[kToPlayout]
                                  ? ResampleMono(*m_resamplers[kToPlayout], *m_mixFrame, int(rate), resampled, n)
                                  : 0;
            // Silence fills what the resampler did not give, or the whole block when there is
            // none.
            std::fill(resampled + count, resampled + n, int16_t(0));
            play.UpdateFrame(m_mixFrame->timestamp_, resampled, n, int(rate), webrtc::AudioFrame::kNormalSpeech,
                             webrtc::AudioFrame::kVadActive, 1);
            if (channels == 2) webrtc::AudioFrameOperations::UpmixChannels(2, &play);
        }
        webrtc::AudioFrame& play = *target;
        // The clips are added before the echo canceller gets its reference, so it knows them as
        // part of what the speaker plays.
        MixLocalSounds(play.mutable_data(), int(n), int(channels));
        if (m_processing) GiveReverseStream(play);
        std::memcpy(destination, play.data(), bytes);
        samplesOut = play.samples_per_channel_ * play.num_channels_;
        if (elapsedMs) *elapsedMs = play.elapsed_time_ms_;
        if (ntpMs) *ntpMs = play.ntp_time_ms_;
        return 0;
    }
    std::memset(destination, 0, bytes);
    MixLocalSounds(static_cast<qint16*>(destination), int(n), int(channels));
    samplesOut = n * channels;
    if (elapsedMs) *elapsedMs = 10;
    return 0;
}

void C_TWRTCAudioImpl::GiveReverseStream(const webrtc::AudioFrame& play)
{
    // The processing module reads interleaved frames at its own rates as they are; other
    // rates go to 32 kHz mono first.
    const int rate = play.sample_rate_hz_;
    // A 44.1 kHz device, for example, is not native: its 441 samples become 320 at 32 kHz.
    const bool native = rate == 8000 || rate == 16000 || rate == 32000 || rate == kEngineRate;
    if (native) {
        const webrtc::StreamConfig stream(rate, play.num_channels_);
        // The call needs somewhere to write its output; only its effect on the echo canceller
        // matters here.
        m_processing->ProcessReverseStream(play.data(), stream, stream, m_reverseOut.data());
        return;
    }
    if (!m_resamplers[kToReverse]) return;
    const webrtc::AudioFrame* mono = &play;
    if (play.num_channels_ > 1) {
        // A copy again, because the stereo frame has yet to be written to the device.
        m_reverseFrame->CopyFrom(play);
        ToMono(*m_reverseFrame);
        mono = m_reverseFrame.get();
    }
    int16_t far[kReverseRate / 100] = {};
    ResampleMono(*m_resamplers[kToReverse], *mono, kReverseRate, far, size_t(kReverseRate / 100));
    const webrtc::StreamConfig stream(kReverseRate, 1);
    m_processing->ProcessReverseStream(far, stream, stream, m_reverseOut.data());
}

// Converts a whole sound to mono blocks at the playout rate on the caller's thread, so that the
// render thread only has to add samples. A sound that cannot be converted is dropped, in most
// cases with a warning.
void C_TWRTCAudioImpl::CreateSoundBuffer(const RawRecording& sound)
{
    if (!sound.m_samples) return;
    if (sound.m_rate == 0) {
        TLOG_WARNING(QStringLiteral("C_TWRTCAudioImpl::CreateSoundBuffer() > no sample rate"));
        return;
    }
    // Input frames in 10 ms: 44100 Hz gives 441, and anything below 100 Hz gives 0, which the loop
    // could not advance with.
    const quint32 inFrames = sound.m_rate * 10 / 1000;
    if (inFrames == 0) {
        TLOG_WARNING(QStringLiteral("C_TWRTCAudioImpl::CreateSoundBuffer() > sample rate too low: ") +
                     QString::number(sound.m_rate));
        return;
    }
    if (sound.m_channels == 0 || sound.m_channels > 2) {
        TLOG_WARNING(QStringLiteral("C_TWRTCAudioImpl::CreateSoundBuffer() > channels not supported: ") +
                     QString::number(sound.m_channels));
        return;
    }
    if (quint64(inFrames) * sound.m_channels > quint64(kMaxFrameSamples)) {
        TLOG_WARNING(QStringLiteral("C_TWRTCAudioImpl::CreateSoundBuffer() > sample rate too high: ") +
                     QString::number(sound.m_rate));
        return;
    }
    const quint32 duration = quint32(quint64(sound.m_frames) * 1000 / sound.m_rate);
    const int p = m_playoutSamples.load();
    // One block more than the full tens of milliseconds, for the loop's last step: 25 ms gives 3
    // blocks, and s takes 0, 1 and 2. At 20 ms there is room for 3 and 2 are written.
    auto clip = std::make_unique<C_TSoundBuffer>(quint32((duration / 10 + 1) * quint32(p)));
    if (!clip->IsAllocated()) {
        TLOG_WARNING(QStringLiteral("C_TWRTCAudioImpl::CreateSoundBuffer() > cannot allocate the clip"));
        return;
    }
    // Its own resampler, since those in m_resamplers belong to the callbacks. It lasts for the
    // whole clip, so the filter runs on smoothly from one step to the next.
    webrtc::PushResampler<int16_t> resampler;
    webrtc::AudioFrame frame;
    std::vector<int16_t> step(size_t(inFrames) * sound.m_channels);
    std::vector<int16_t> out(static_cast<size_t>(p));
    for (quint32 s = 0; s * 10 < duration; ++s) {
        // The last step is padded with zeros where the input ends.
        const quint64 first = quint64(s) * inFrames;
        // Counted in frames, as is first; both are multiplied by the channels for the copy.
        const quint64 have = first < sound.m_frames ? std::min<quint64>(inFrames, sound.m_frames - first) : 0;
        std::fill(step.begin(), step.end(), int16_t(0));
        if (have > 0)
            std::memcpy(step.data(), sound.m_samples + first * sound.m_channels,
                        size_t(have) * sound.m_channels * sizeof(int16_t));
        frame.UpdateFrame(0, step.data(), inFrames, int(sound.m_rate), webrtc::AudioFrame::kNormalSpeech,
                          webrtc::AudioFrame::kVadUnknown, sound.m_channels);
        ToMono(frame);
        const int count = ResampleMono(resampler, frame, p * 100, out.data(), out.size());
        std::fill(out.begin() + count, out.end(), int16_t(0));
        clip->Write(out.data(), p);
    }
    // Taken only to add the finished clip, so the conversion does not hold up the render thread.
    C_TMutexLocker lock(&m_lock);
    m_clips.push_back(std::move(clip));
}

void C_TWRTCAudioImpl::MixLocalSounds(qint16* buffer, int n, int channels)
{
    if (!buffer || n <= 0 || n > kMaxFrameSamples) return;
    C_TMutexLocker lock(&m_lock);
    for (auto it = m_clips.begin(); it != m_clips.end();) {
        if ((*it)->Available() == 0) {
            // Freed (and logged) on the engine's thread: a splice, no allocation here.
            const auto next = std::next(it);
            m_finished.splice(m_finished.end(), m_clips, it);
            it = next;
            if (m_finishedWake >= 0) eventfd_write(m_finishedWake, 1);
            continue;
        }
        // Cleared for each clip, so that samples of the one before are not added again if Read()
        // fills less than n.
        std::fill(m_clipScratch.begin(), m_clipScratch.begin() + n, qint16(0));
        (*it)->Read(m_clipScratch.data(), n);
        for (int k = 0; k < n; ++k) {
            qint16& sample = buffer[k * channels];
            // Summed in 32 bits and then limited: 30000 + 10000 gives 32767, where a 16-bit sum
            // would wrap to -25536. On a stereo device the result goes to both channels.
            sample = qint16(std::clamp<qint32>(qint32(sample) + m_clipScratch[size_t(k)], -32768, 32767));
            if (channels == 2) buffer[k * 2 + 1] = sample;
        }
        ++it;
    }
}

// A clip played to its end still counts until the next MixLocalSounds() moves it out.
int C_TWRTCAudioImpl::GetLocalClipCount() const
{
    C_TMutexLocker lock(&m_lock);
    return int(m_clips.size());
}
