#pragma once

// Why a table ends (C_TMain::RequestEndTable, CORE_TABLE_ENDED), and the text EndTable logs
// for it and puts in the END_TABLE entry. A reason without a text of its own logs "error".
#define TENDREASON_LIST(X)                                       \
    X(kSelfQuit, 1, "SelfQuit")                                  \
    X(kEndByOwner, 2, "EndByOwner")                              \
    X(kKickByOwner, 3, "KickByOwner")                            \
    X(kDisconnect, 4, "Disconnect")                              \
    X(kTimeout, 5, "Timeout")                                    \
    X(kSessionTimeOver, 6, "Max_Time_Reached")                   \
    X(kRoomFull, 7, "RoomFull")                                  \
    X(kRoomClose, 8, "RoomClose")                                \
    X(kCannotConnect, 9, "CannotConnect")                        \
    X(kCannotConnectMaxSession, 11, "CannotConnectMaxSession")   \
    X(kBanned, 12, nullptr)

namespace TEndReason {

enum Value : int {
    kNone = 0,  // no end is pending
#define TENDREASON_ENUM(name, value, text) name = value,
    TENDREASON_LIST(TENDREASON_ENUM)
#undef TENDREASON_ENUM
};

// The reason's text, or nullptr for a reason without one (and for a number that is none).
constexpr const char* Text(int reason)
{
    switch (reason) {
#define TENDREASON_TEXT(name, value, text) \
    case name: return text;
        TENDREASON_LIST(TENDREASON_TEXT)
#undef TENDREASON_TEXT
    default: return nullptr;
    }
}

}  // namespace TEndReason
