/*
 * Switches or reads the program's audio state for the join driver's audio commands. The command
 * word is matched before the manager and engine are looked up, so an unknown word leaves without
 * touching either. A switch is set through the manager or a controller option, the engine's event
 * queue is drained, and the value is read back; that order must stay, or the read could still see
 * the old state.
 */
#include "c_tjoindriveraudio.h"

#include "c_taudiomanager.h"
#include "c_tmain.h"
#include "c_tsequenceraudioadd.h"
#include "c_twrtcaudioimpl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int kEnableVadOption = 52;

// Returns once the engine has handled every signal emitted so far.
void SyncEngine(C_TAudioManager* audio)
{
    // The blocking call waits behind the events already queued for the engine. It must come from
    // another thread than the engine's, or it would deadlock.
    if (C_TWRTCAudioImpl* engine = audio->GetEngine())
        QMetaObject::invokeMethod(engine, [] {}, Qt::BlockingQueuedConnection);
}
}  // namespace

bool JoinDriverAudio::Run(C_TMain* main, const QStringList& words, bool& ok, QString& answer)
{
    const QString command = words.value(0);
    if (command != QLatin1String("mic") && command != QLatin1String("vad") && command != QLatin1String("audio"))
        return false;
    // From here the word is ours: failures still return true, with ok left false and the reason in
    // the answer.
    ok = false;
    C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    if (!audio || !audio->GetEngine()) {
        answer = QStringLiteral("no audio engine");
        return true;
    }
    C_TWRTCAudioImpl* engine = audio->GetEngine();
    if (command == QLatin1String("audio")) {
        QJsonArray mixer;
        if (C_TSequencerAudioAdd* m = audio->GetMixer())
            for (int id : m->GetClients()) mixer << id;
        const QJsonObject state{{QStringLiteral("session_audio"), audio->IsRunning()},
                                {QStringLiteral("speaking"), audio->IsSpeaking()},
                                {QStringLiteral("device"), engine->HasDeviceModule()},
                                {QStringLiteral("mixer"), mixer},
                                {QStringLiteral("sent"), qint64(audio->GetSentCount())}};
        answer = QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
        ok = true;
        return true;
    }
    const QString value = words.value(1);
    // A missing argument reads as an empty string and is refused here too.
    if (value != QLatin1String("0") && value != QLatin1String("1")) {
        answer = QStringLiteral("expected 0 or 1");
        return true;
    }
    const bool on = value == QLatin1String("1");
    if (command == QLatin1String("mic")) {
        audio->EnableMicro(on);
        SyncEngine(audio);
        ok = audio->IsMicroEnabled() == on;
    } else {
        main->SetConfOption(kEnableVadOption, on ? 1 : 0);
        SyncEngine(audio);
        // Success is agreement with the request, so "vad 0" succeeds when the engine reads off.
        ok = engine->IsVADOn() == on;
    }
    if (!ok) answer = QStringLiteral("the engine did not take it");
    return true;
}
