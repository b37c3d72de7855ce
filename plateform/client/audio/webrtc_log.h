#pragma once
#include <rtc_base/logging.h>

// WebRTC's log messages into the program's log, as its WEBRTC entries. Registered once by the
// audio manager and never unregistered. Runs on whatever WebRTC thread logged.
class Webrtc_Log final : public rtc::LogSink
{
public:
    void OnLogMessage(const std::string& message) override;
};
