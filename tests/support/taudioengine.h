#pragma once
#include "c_taudiomanager.h"
#include "c_tmain.h"
#include "c_twrtcaudioimpl.h"

namespace TestSupport {
// Gives the controller's audio manager an engine (on the test main's silent dummy device), or
// shuts it down, as a case needs.
inline void SetAudioEngine(bool on)
{
    C_TMain* main = C_TMain::Get();
    C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    if (!audio) return;
    if (on && !audio->HasEngine()) audio->Init();
    if (!on && audio->HasEngine()) audio->ShutDown();
}
}  // namespace TestSupport

namespace TestSupport {
// Returns once the controller's audio engine has handled every signal emitted so far (and
// logged its lines for them).
inline void SyncAudioEngine()
{
    C_TMain* main = C_TMain::Get();
    C_TAudioManager* audio = main ? main->GetAudioManager() : nullptr;
    if (audio && audio->GetEngine()) QMetaObject::invokeMethod(audio->GetEngine(), [] {}, Qt::BlockingQueuedConnection);
}
}  // namespace TestSupport
