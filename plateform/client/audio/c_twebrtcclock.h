#pragma once
#include <system_wrappers/include/clock.h>

// WebRTC's clock over the project's monotonic clock (C_TClock), so that the time
// that NetEq reads is the one every timer of the client follows.
class C_TWebrtcClock final : public webrtc::Clock
{
public:
    // The process-wide instance; never deleted.
    static C_TWebrtcClock* Get();

    webrtc::Timestamp CurrentTime() override;
    webrtc::NtpTime ConvertTimestampToNtpTime(webrtc::Timestamp timestamp) override;
};
