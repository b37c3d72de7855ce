#pragma once

// Numbers of the options ("#<n>#" keys of the client configuration) that code reads by name.
// A new one gets its name here, never a number at the call.
namespace TConfOption {

enum Number : int {
    MICRO_ENABLE = 1,     // the microphone is on
    SOUND_ENABLE = 3,     // the speaker is on
    WEBCAM_ENABLE = 5,    // the webcam is on
    PROXY_ENABLE = 15,    // "1": the user's proxy settings are used
    PROXY_PORT = 16,      // the user's proxy port
    PROXY_TYPE = 17,      // the user's proxy type: 0 HTTP, 1 SOCKS 5, 10 found by the system
    DEV_MODE = 18,        // the developer mode: developer libraries for scripts, developer folders
    THEME_CUSTOM = 20,    // with DEV_MODE: the libraries and "Main" come from CUSTOM_DEV_PATH
    AUTHORIZE_SENDCRASH = 21,  // crash reports of earlier runs are sent without asking
    NB_FAILED_PORT = 28,  // the number of "FailingPort<n>" keys: room-server ports that failed
    TCP_FOR_MEDIA = 32,   // the media channels go over TCP
    PACKAGE_CUSTOM = 34,  // with DEV_MODE: the package in development comes from CUSTOM_DEV_PATH
    WEBCAM_FPS = 35,      // the webcam's frame rate, from the back end's media configuration
    CONFIDENTIAL_ROOM = 40,  // the owner's rooms start confidential
    LOCK_ROOM_PWD = 43,      // the owner's rooms start with the "RoomPswd" password
    START_SESSION_MIC = 46,  // check state, 2 checked: a session starts with the microphone on
    START_SESSION_CAM = 47,  // check state, 2 checked: a session starts with the camera on
    INPUT_DEVICE_COUNT = 48,   // the size of the input device list last seen
    OUTPUT_DEVICE_COUNT = 49,  // the size of the output device list last seen
    VOICE_DETECTION = 52, // "0" when the media configuration disables voice detection
    SAVED_WEBCAM = 53,    // the webcam's state while the bandwidth regulation holds it off
    SAVED_MICRO = 54,     // the microphone's state while the bandwidth regulation blocks it
};

}  // namespace TConfOption
