#pragma once
#include <QString>
#include <QStringList>

class C_TMain;

// The join driver's audio commands:
//
//   mic 0|1   EnableMicro: @OK once IsMicroEnabled reads the new value, @ERR without an engine
//   vad 0|1   option 52 (the engine's voice detection): @OK once the engine reads it
//   audio     @OK {"session_audio", "speaking", "device" (a device module runs), "mixer" [the
//             ids with a mixer entry], "sent" (messages the room-server manager took)}
namespace JoinDriverAudio {
// True when the command is one of these, with its answer; false leaves it to the driver.
bool Run(C_TMain* main, const QStringList& words, bool& ok, QString& answer);
}  // namespace JoinDriverAudio
