/*
 * Turns calls made on the GUI thread into queued signals for an engine that runs its own event
 * loop, while queries read the engine or an atomic directly. Init builds the engine, wires the
 * signals, starts the thread and waits for it; ShutDown asks it to end, joins it and deletes it.
 * Without an engine, commands reach nobody and queries give empty or false answers. The session
 * flag separates a session's audio from a device test, so that a test neither restarts nor stops a
 * running session. Notification sounds bypass the engine and play on threads of their own.
 */
#include "c_taudiomanager.h"

#include "c_taudioroomlink.h"
#include "c_tbandwitdthmanager.h"
#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "tconfoptions.h"
#include "c_tnetworkobserver.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tsequenceraudioadd.h"
#include "c_tsoundthread.h"
#include "c_twrtcaudioimpl.h"
#include "tguithread.h"
#include "tlog.h"
#include "webrtc_log.h"

#include <QFile>
#include <QFileInfo>

#include <rtc_base/logging.h>

namespace {
// A voice this recent means the local user speaks.
constexpr qint64 kSpeakingMs = 1000;

// Handed to the engine as its option reader; an option reads as 0 while there is no main object.
int ConfOption(int n)
{
    C_TMain* main = C_TMain::Get();
    return main ? int(main->GetConfOption(n)) : 0;
}

// The log's watchdog for an engine thread that ended: the session's audio, when it runs,
// starts again, and the back-end log hears of it.
void OnEngineThreadEnded()
{
    C_TMain* main = C_TMain::Get();
    C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    // IsRunning reads an atomic and RestartAudio posts itself to the GUI thread, so the reporting
    // thread does not touch the manager's other fields.
    if (audio && audio->IsRunning()) {
        audio->RestartAudio(false);
        if (C_TNoluBE* backEnd = C_TNoluBE::Get())
            backEnd->LogInfo(QStringLiteral("WEBRTC"), QStringLiteral("Thread has ended pre-maturely"));
    }
}
}  // namespace

// The mixer exists from the start: the room and the media client ask for it before Init.
C_TAudioManager::C_TAudioManager() : m_mixer(std::make_unique<C_TSequencerAudioAdd>())
{
    C_TLogFile::SetEngineThreadEndedObserver(&OnEngineThreadEnded);
}

// The engine must be gone before the members are destroyed: m_mixer is declared after m_engine and
// so dies first, yet the engine holds a pointer to it and to m_lastVoiceTime.
C_TAudioManager::~C_TAudioManager()
{
    TTRACE(QStringLiteral("C_TAudioManager::~C_TAudioManager"));
    ShutDown();
}

bool C_TAudioManager::Init(I_TAudioRoomLink* roomLink)
{
    TTRACE(QStringLiteral("C_TAudioManager::Init"));
    if (m_engine) return false;
    // Each Init starts from the defaults again; only gain control comes from the configuration.
    m_settings = AudioSettings();
    m_settings.m_gainControl = ConfOption(TConfOption::ENABLE_AGC) != 0;

    int target = 0;
    if (C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance()) {
        // The observer counts bytes and the engine takes bits: 4000 becomes 32000. Without a
        // bandwidth manager or observer the target stays 0.
        if (C_TNetworkObserver* observer = bandwidth->GetObserver(C_TBandwitdthManager::kAudio))
            target = int(observer->GetBitrate()) * 8;
    }
    if (!roomLink) {
        // Created once and kept through later ShutDown and Init calls. A link passed by the caller
        // is not stored, so it must outlive the engine.
        if (!m_roomLink) m_roomLink = std::make_unique<C_TAudioRoomLink>();
        roomLink = m_roomLink.get();
    }
    m_engine = std::make_unique<C_TWRTCAudioImpl>(m_settings, ConfOption, target, roomLink, m_mixer.get(),
                                                  &m_lastVoiceTime);
    TLOG2(QStringLiteral("C_TAudioManager::Init() New C_TWRTCAudioImpl() OK"));
    // A QThread object belongs to the thread that created it, so without this move the queued
    // slots would run on the GUI thread instead of in the engine's own loop.
    m_engine->moveToThread(m_engine.get());

    C_TWRTCAudioImpl* e = m_engine.get();
    // A failed connection does not stop Init: the engine still starts, and the caller learns of it
    // only from the false result.
    bool ok = true;
    const auto queued = Qt::QueuedConnection;
    ok &= bool(connect(this, &C_TAudioManager::S_ShutDown, e, &C_TWRTCAudioImpl::Shut, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_StartAudio, e, &C_TWRTCAudioImpl::StartAudio, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_StopAudio, e, &C_TWRTCAudioImpl::StopAudio, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_MuteSpeaker, e, &C_TWRTCAudioImpl::MuteSpeaker, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_MuteMicro, e, &C_TWRTCAudioImpl::MuteMicro, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetAGC, e, &C_TWRTCAudioImpl::SetAGC, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetVAD, e, &C_TWRTCAudioImpl::SetVAD, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetSpeakerVolume, e, &C_TWRTCAudioImpl::SetSpeakerVolume, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetMicroVolume, e, &C_TWRTCAudioImpl::SetMicroVolume, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetRecordingDevice, e, &C_TWRTCAudioImpl::SetRecordingDevice, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetPlayingDevice, e, &C_TWRTCAudioImpl::SetPlayingDevice, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_StartLocalRawRecord, e, &C_TWRTCAudioImpl::StartLocalRawRecord, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetTargetBitrate, e, &C_TWRTCAudioImpl::SetTargetBitrate, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetAllowMic, e, &C_TWRTCAudioImpl::SetAllowMic, queued));
    ok &= bool(connect(this, &C_TAudioManager::S_SetAllowSpeaker, e, &C_TWRTCAudioImpl::SetAllowSpeaker, queued));

    // On Linux WebRTC's own debug output would flood stderr; its messages go to the log.
    static Webrtc_Log* const sink = [] {
        // The static makes this run once per process, so a second Init does not add another sink.
        // The sink is not deleted, as WebRTC's logging keeps the pointer.
        auto* s = new Webrtc_Log();
        rtc::LogMessage::LogToDebug(rtc::LS_NONE);
        rtc::LogMessage::AddLogToStream(s, rtc::LS_VERBOSE);
        return s;
    }();
    Q_UNUSED(sink);

    m_engine->start();  // at the caller's priority
    m_lastSoundId = 0;
    // The controller lists the devices right after: Init has run by then.
    m_engine->WaitInitialised();
    return ok;
}

bool C_TAudioManager::ShutDown()
{
    if (!m_engine) return true;
    TTRACE(QStringLiteral("C_TAudioManager::ShutDown"));
    // Queued behind the commands already sent, so those are handled first. The wait then blocks
    // the caller until the thread has ended; deleting a running QThread would abort the program.
    emit S_ShutDown();
    m_engine->wait();
    m_engine.reset();
    // Initialised again only by a new Init: the manager stays, without an engine, until then.
    return true;
}

void C_TAudioManager::RefreshRoomLink()
{
    // The state is read here, on the GUI thread, and passed on as a copy. Does nothing while the
    // program's own link has not been created.
    if (m_roomLink) m_roomLink->Refresh(C_TAudioRoomLink::ReadState());
}

void C_TAudioManager::StartAudio()
{
    TTRACE(QStringLiteral("C_TAudioManager::StartAudio"));
    if (m_engine) emit S_StartAudio();
    m_sessionAudio = true;
}

void C_TAudioManager::StopAudio()
{
    TTRACE(QStringLiteral("C_TAudioManager::StopAudio"));
    // Needs no engine check: deleting the engine removes its connections, so the signal then has
    // no receiver.
    emit S_StopAudio();
    m_sessionAudio = false;
}

void C_TAudioManager::StartAudioTest()
{
    // Leaves the session flag false, which is how StopAudioTest knows that the audio is its own to
    // stop. During a session the audio is already on.
    if (m_engine && !m_sessionAudio) emit S_StartAudio();
}

void C_TAudioManager::StopAudioTest()
{
    // Closing a test during a session must not cut the session's audio.
    if (!m_sessionAudio) emit S_StopAudio();
}

void C_TAudioManager::RestartAudio(bool forTest)
{
    // WebRTC's log threads call it too: the manager's fields belong to the GUI thread.
    if (!IsGuiThread()) {
        // With this as the context object, the call runs on the manager's thread and is dropped if
        // the manager is destroyed first.
        QMetaObject::invokeMethod(this, [this, forTest] { RestartAudio(forTest); }, Qt::QueuedConnection);
        return;
    }
    TTRACE(QStringLiteral("C_TAudioManager::RestartAudio(%1)").arg(C_TCallTrace::Bool(forTest)));
    if (m_engine) {
        // Sent before any start below; queued signals keep their order, so the engine has the
        // chosen devices when it starts.
        emit S_SetRecordingDevice(m_recordingDevice);
        emit S_SetPlayingDevice(m_playingDevice);
    }
    if (forTest) {
        if (m_engine && !m_sessionAudio) emit S_StartAudio();
        return;
    }
    // Without a session, only the devices are sent again. With one, stop and start are queued as a
    // pair, and the flag returns to true only if an engine was there to start.
    if (m_sessionAudio) {
        emit S_StopAudio();
        m_sessionAudio = false;
        if (m_engine) {
            emit S_StartAudio();
            m_sessionAudio = true;
        }
    }
}

void C_TAudioManager::EnableMicro(bool enable)
{
    TTRACE(QStringLiteral("C_TAudioManager::EnableMicro(%1)").arg(C_TCallTrace::Bool(enable)));
    if (m_engine) emit S_MuteMicro(!enable);
}

void C_TAudioManager::EnableSpeaker(bool enable)
{
    TTRACE(QStringLiteral("C_TAudioManager::EnableSpeaker(%1)").arg(C_TCallTrace::Bool(enable)));
    if (m_engine) emit S_MuteSpeaker(!enable);
}

bool C_TAudioManager::IsMicroEnabled() const
{
    // Read straight from the engine, so just after EnableMicro it may still give the previous
    // state: the queued change may not have run yet.
    return m_engine && !m_engine->IsMicroMuted();
}

bool C_TAudioManager::IsSpeakerEnabled() const
{
    return m_engine && !m_engine->IsSpeakerMuted();
}

void C_TAudioManager::SetMicroVolume(int percent)
{
    // Clamped before the cast, since -5 would turn into 4294967291.
    if (m_engine) emit S_SetMicroVolume(quint32(std::max(percent, 0)));
}

void C_TAudioManager::SetSpeakerVolume(int percent)
{
    if (m_engine) emit S_SetSpeakerVolume(quint32(std::max(percent, 0)));
}

void C_TAudioManager::SetRecordingDevice(int index)
{
    // Remembered even without an engine, so that RestartAudio can send it later.
    m_recordingDevice = index;
    if (m_engine) emit S_SetRecordingDevice(index);
}

void C_TAudioManager::SetPlayingDevice(int index)
{
    m_playingDevice = index;
    if (m_engine) emit S_SetPlayingDevice(index);
}

void C_TAudioManager::SetAGC(bool on)
{
    if (m_engine) emit S_SetAGC(on);
}

void C_TAudioManager::SetVAD(bool on)
{
    if (m_engine) emit S_SetVAD(on);
}

void C_TAudioManager::SetTargetBitrate(int bytesPerSecond)
{
    if (m_engine) emit S_SetTargetBitrate(bytesPerSecond * 8);
}

void C_TAudioManager::SetAllowMic(bool allow)
{
    if (m_engine) emit S_SetAllowMic(allow);
}

void C_TAudioManager::SetAllowSpeaker(bool allow)
{
    if (m_engine) emit S_SetAllowSpeaker(allow);
}

QStringList C_TAudioManager::GetRecordingDevices() const
{
    return m_engine ? m_engine->GetRecordingDevices() : QStringList();
}

QStringList C_TAudioManager::GetPlayingDevices() const
{
    return m_engine ? m_engine->GetPlayingDevices() : QStringList();
}

void C_TAudioManager::StartSoundTestRecording()
{
    // Records 3000 ms, which PlayRecordedSound can then play back.
    if (m_engine) emit S_StartLocalRawRecord(3000);
}

void C_TAudioManager::PlayRecordedSound()
{
    // Calls the engine directly on the caller's thread, not through a signal.
    if (m_engine) m_engine->CreateSoundBuffer(m_engine->GetRawRecording());
}

int C_TAudioManager::LoadSound(const QString& path)
{
    // Ids start at 1. The path is not checked here, so an id does not prove that the file exists.
    const int id = ++m_lastSoundId;
    if (!path.startsWith(QLatin1String(":/"))) {
        m_sounds.insert(id, path);
        return id;
    }
    // The system's player cannot open a resource: it plays a copy in the cache.
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // Only the file name is kept, so ":/snd/a.wav" becomes "cache/a.wav" under the user data
    // folder; resources therefore need distinct file names.
    const QString destination = (paths ? paths->GetUserDataFolder() : QString()) + QStringLiteral("cache/") +
                                QFileInfo(path).fileName();
    // A copy made from a resource can be read-only, so an earlier one is made writable before it
    // is removed. The removal is needed because QFile::copy does not overwrite an existing file.
    QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOther | QFileDevice::ReadOther |
                                           QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    QFile::remove(destination);
    QFile::copy(path, destination);
    m_sounds.insert(id, destination);
    return id;
}

void C_TAudioManager::PlaySound(int id)
{
    const auto found = m_sounds.constFind(id);
    // Must come before the flag is taken: returning afterwards would leave SoundPlaying set with
    // no thread started, and later sounds would be dropped.
    if (found == m_sounds.constEnd()) return;
    // Taken here, not in the thread: a second call before the first thread runs is dropped too.
    if (SoundPlaying.exchange(true)) return;
    auto* thread = new C_TSoundThread(found.value());
    thread->start(QThread::InheritPriority);
    TLOG1(QStringLiteral("C_TSoundThread start"));
}

bool C_TAudioManager::IsSpeaking() const
{
    // Loaded once, so the zero test and the subtraction use the same value even if the engine
    // writes meanwhile.
    const qint64 last = m_lastVoiceTime.load();
    if (last == 0) return false;
    // Example: with a last voice at 10000, 10800 gives 800 and counts as speaking, 11001 gives
    // 1001 and does not, and a clock set back to 9500 gives -500 and does not.
    const qint64 since = C_TClock::WallMs() - last;
    // A voice time later than now (the clock stepped back) does not count.
    return since >= 0 && since <= kSpeakingMs;
}

void C_TAudioManager::MarkSpeaking()
{
    m_lastVoiceTime = C_TClock::WallMs();
}

void C_TAudioManager::ClearSpeaking()
{
    // 0 means "never", so IsSpeaking is false until the next voice is marked.
    m_lastVoiceTime = 0;
}

quint64 C_TAudioManager::GetSentCount() const
{
    // Counts only what went through the program's own link; without one the answer is 0.
    return m_roomLink ? m_roomLink->HandedOverCount() : 0;
}

void C_TAudioManager::ResetMixer()
{
    // Resets the mixer in place instead of replacing it, so pointers from GetMixer and the
    // engine's own stay valid.
    if (m_mixer) m_mixer->Reset();
}
