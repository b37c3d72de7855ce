/*
 * Gives WebRTC the client's monotonic time and converts its timestamps to NTP form.
 */
#include "c_twebrtcclock.h"

#include "c_tclock.h"

C_TWebrtcClock* C_TWebrtcClock::Get()
{
    static C_TWebrtcClock* const clock = new C_TWebrtcClock();
    return clock;
}

webrtc::Timestamp C_TWebrtcClock::CurrentTime()
{
    return webrtc::Timestamp::Millis(C_TClock::MonotonicMs());
}

webrtc::NtpTime C_TWebrtcClock::ConvertTimestampToNtpTime(webrtc::Timestamp timestamp)
{
    // Seconds from 1900 to 1970, as NTP counts them.
    constexpr uint64_t kNtpJan1970 = 2208988800ULL;
    const int64_t ms = timestamp.ms();
    const uint64_t seconds = uint64_t(ms / 1000) + kNtpJan1970;
    // The milliseconds left over become a 32-bit binary fraction of a second: 500 ms gives
    // 2147483648, half of 2^32.
    const uint64_t fraction = (uint64_t(ms % 1000) << 32) / 1000;
    return webrtc::NtpTime(uint32_t(seconds), uint32_t(fraction));
}
