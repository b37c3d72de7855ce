#pragma once
#include <iterator>

// Every numbered option ("#<n>#" key of the client configuration), listed once. A row gives
// the name code uses, the number, the name the start-up log writes for it (empty: it is logged
// as an unknown key) and where the option is kept:
//   kUser: the user's file only;
//   kMachine: also the machine-wide file, which start-up copies back into the user's store;
//   kMachineWritten: also written to the machine-wide file, never copied back from it.
// The enum, the log names, the machine-wide key lists and the scripts' TCONF_ constants are
// made from this list: a new option is one row here, never a number at the call.
#define TCONF_OPTION_LIST(X)                                                                         \
    X(MICRO_ENABLE, 1, "MICRO_ENABLE", kUser)            /* the microphone is on */                \
    X(MICRO_VOLUME, 2, "MICRO_VOLUME", kUser)            /* the microphone's volume */             \
    X(SOUND_ENABLE, 3, "SOUND_ENABLE", kUser)            /* the speaker is on */                   \
    X(SOUND_VOLUME, 4, "SOUND_VOLUME", kUser)            /* the speaker's volume */                \
    X(WEBCAM_ENABLE, 5, "WEBCAM_ENABLE", kUser)          /* the webcam is on */                    \
    X(AUTO_JOIN, 6, "AUTO_JOIN", kUser)                  /* kept only while PreserveLastParam */   \
    X(FEED_BACK_COUNT, 7, "FEED_BACK_COUNT", kUser)                                                \
    X(REMEMBER_PASSWD, 8, "REMEMBER_PASSWD", kUser)      /* 0 also empties "Pswd" */               \
    X(CLOSE_PROPERLY, 9, "CLOSE_PROPERLY", kUser)        /* 0 until the orderly shutdown */        \
    X(ONGOING_SESSION, 10, "ONGOING_SESSION", kUser)                                               \
    X(CONTACT_NUMBER, 11, "CONTACT_NUMBER", kUser)                                                 \
    X(MICRO_DEVICE, 12, "MICRO_DEVICE", kUser)           /* the recording device's index */        \
    X(SOUND_DEVICE, 13, "SOUND_DEVICE", kUser)           /* the playing device's index */          \
    X(LANGUAGE, 14, "LANGUAGE", kUser)                                                             \
    X(PROXY_ENABLE, 15, "PROXY_ENABLE", kMachine)        /* "1": the user's proxy settings are used */ \
    X(PROXY_PORT, 16, "PROXY_PORT", kMachine)            /* the user's proxy port */               \
    X(PROXY_TYPE, 17, "PROXY_TYPE", kMachine)            /* 0 HTTP, 1 SOCKS 5, 10 found by the system */ \
    X(DEV_MODE, 18, "DEV_MODE", kUser)                   /* developer libraries and folders */     \
    X(THEME_CUSTOM, 20, "THEME_CUSTOM", kUser)           /* with DEV_MODE: libraries and "Main" from CUSTOM_DEV_PATH */ \
    X(AUTHORIZE_SENDCRASH, 21, "AUTHORIZE_SENDCRASH", kUser) /* earlier runs' crash reports go without asking */ \
    X(ALREADY_CREATE_EMPTY_MEETING, 22, "ALREADY_CREATE_EMPTY_MEETING", kUser)                     \
    X(SOUND_ENABLE_START, 23, "SOUND_ENABLE_START", kUser)                                         \
    X(SOUND_ENABLE_INVITE, 24, "SOUND_ENABLE_INVITE", kUser)                                       \
    X(SOUND_ENABLE_MESSAGE, 25, "SOUND_ENABLE_MESSAGE", kUser)                                     \
    X(MAXIMISED_AT_STARTUP, 26, "MAXIMISED_AT_STARTUP", kUser)                                     \
    X(NB_MEETINGS, 27, "NB_MEETINGS", kUser)             /* meetings held, counted at each start of one */ \
    X(NB_FAILED_PORT, 28, "NB_FAILED_PORT", kUser)       /* the number of "FailingPort<n>" keys */ \
    X(GUI_SCALE, 29, "GUI_SCALE", kUser)                 /* 0 small, 1 medium, 2 big */            \
    X(SERVER_PORT, 30, "SERVER_PORT", kMachine)          /* the room-server port forced by the user */ \
    X(NOBETAPOPUP, 31, "NOBETAPOPUP", kUser)                                                       \
    X(TCP_FOR_MEDIA, 32, "TCP_FOR_MEDIA", kUser)         /* the media channels go over TCP */      \
    X(SOUND_ENABLE_ENTERLEAVE, 33, "SOUND_ENABLE_ENTERLEAVE", kUser)                               \
    X(PACKAGE_CUSTOM, 34, "PACKAGE_CUSTOM", kUser)       /* with DEV_MODE: the package in development from CUSTOM_DEV_PATH */ \
    X(WEBCAM_FPS, 35, "WEBCAM_RENDERER_FPS", kUser)      /* from the back end's media configuration */ \
    X(ENABLE_AGC, 36, "ENABLE_AGC", kUser)               /* automatic gain control; off at each start */ \
    X(LOCK_ROOM, 37, "LOCK_ROOM", kUser)                 /* the owner's rooms start closed */      \
    X(REMEBER_HELP_VISIO, 38, "REMEBER_HELP_VISIO", kUser)                                         \
    X(MAGNET_ON_TABLE, 39, "MAGNET_ON_TABLE", kUser)                                               \
    X(CONFIDENTIAL_ROOM, 40, "CONFIDENTIAL_ROOM", kUser) /* the owner's rooms start confidential */ \
    X(SHOW_CONTACT_EMAIL, 41, "SHOW_CONTACT_EMAIL", kUser)                                         \
    X(USE_COMMON_CONF, 42, "USE_COMMON_CONF", kMachineWritten) /* the user folder is the machine-wide one */ \
    X(LOCK_ROOM_PWD, 43, "LOCK_ROOM_PWD", kUser)         /* the owner's rooms start with "RoomPswd" */ \
    X(ROOM_PASWD_KEEP, 44, "ROOM_PASWD_KEEP", kUser)                                               \
    X(CRYPT_SESSION, 45, "CRYPT_SESSION", kUser)                                                   \
    X(START_SESSION_MIC, 46, "START_SESSION_MIC", kUser) /* check state, 2 checked: sessions start with the microphone on */ \
    X(START_SESSION_CAM, 47, "START_SESSION_CAM", kUser) /* check state, 2 checked: sessions start with the camera on */ \
    X(INPUT_DEVICE_COUNT, 48, "TCONF_MICRO_DEVICE_COUNT", kUser)  /* the input device list's size last seen */ \
    X(OUTPUT_DEVICE_COUNT, 49, "TCONF_SOUND_DEVICE_COUNT", kUser) /* the output device list's size last seen */ \
    X(DEFAULT_DEVICE, 50, "TCONF_DEFAULT_DEVICE", kUser)                                           \
    X(LOG_SESSION_ID, 51, "TCONF_LOG_SESSION_ID", kUser) /* the start's number, one more each start */ \
    X(VOICE_DETECTION, 52, "TCONF_ENABLE_VAD", kUser)    /* "0" when the media configuration disables it */ \
    X(SAVED_WEBCAM, 53, "", kUser)                       /* the webcam's state while the bandwidth regulation holds it off */ \
    X(SAVED_MICRO, 54, "", kUser)                        /* the microphone's state while the regulation blocks it */

namespace TConfOption {

enum Scope : int { kUser, kMachine, kMachineWritten };

enum Number : int {
#define TCONF_OPTION_ENUMERATOR(name, number, logName, scope) name = number,
    TCONF_OPTION_LIST(TCONF_OPTION_ENUMERATOR)
#undef TCONF_OPTION_ENUMERATOR
};

struct S_TOption
{
    Number m_number;
    const char* m_logName;  // empty: logged as an unknown key
    Scope m_scope;
};

inline constexpr S_TOption kOptions[] = {
#define TCONF_OPTION_ROW(name, number, logName, scope) {name, logName, scope},
    TCONF_OPTION_LIST(TCONF_OPTION_ROW)
#undef TCONF_OPTION_ROW
};

inline constexpr int kCount = int(std::size(kOptions));

// The row of option n in kOptions; -1 when n is no option.
constexpr int IndexOf(int n)
{
    for (int i = 0; i < kCount; ++i)
        if (kOptions[i].m_number == n) return i;
    return -1;
}

// The start-up log's name of option n; empty when it has none.
constexpr const char* LogName(int n)
{
    const int i = IndexOf(n);
    return i < 0 ? "" : kOptions[i].m_logName;
}

constexpr bool SameText(const char* a, const char* b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

namespace Check {
constexpr bool Ascending()
{
    for (int i = 1; i < kCount; ++i)
        if (kOptions[i - 1].m_number >= kOptions[i].m_number) return false;
    return true;
}
static_assert(Ascending(), "one row per number, in order");

// The start-up log names options 1 to 52 but 19.
constexpr bool LogNamesCoverTheFirst52()
{
    for (int n = 1; n <= 52; ++n)
        if ((n == 19) != (LogName(n)[0] == '\0')) return false;
    return true;
}
static_assert(LogNamesCoverTheFirst52(), "log names for 1 to 52 but 19");
}  // namespace Check

}  // namespace TConfOption
