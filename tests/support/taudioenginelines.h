#pragma once
#include <QStringList>

namespace TestSupport {
// The lines of the audio engine's Init from its start to its end, with the results of the
// device selection and initialisation as the device gives them ("0-0", "-1--1").
inline QStringList AudioEngineInitLines(const QString& microphone, const QString& speaker)
{
    return {
        "LOG2 C_TWRTCAudioImpl::Init()  START",
        "LOG2 C_TWRTCAudioImpl::Init()  New ressamplers ok",
        "LOG2 C_TWRTCAudioImpl::Init()  New Opus encoders ok",
        "LOG2 C_TWRTCAudioImpl::Init()  New NetEq ok",
        "LOG2 C_TWRTCAudioImpl::Init() Audio device created ok",
        "LOG2 C_TWRTCAudioImpl::Init() new Audio processing ok",
        "LOG2 C_TWRTCAudioImpl::Init() AudioDeviceModule init ok",
        "LOG2 C_TWRTCAudioImpl::Init() Audio processing init ok",
        "LOG2 C_TWRTCAudioImpl::Init() Channel Created ok",
        "LOG1 C_TWRTCAudioImpl::Init() InitMicrophone ok " + microphone,
        "LOG2 C_TWRTCAudioImpl::Init() volume mic ok",
        "LOG2 C_TWRTCAudioImpl::Init() speaker ok " + speaker,
        "LOG2 C_TWRTCAudioImpl::Init() volume speaker ok",
        "LOG2 C_TWRTCAudioImpl::Init() END",
    };
}
}  // namespace TestSupport
