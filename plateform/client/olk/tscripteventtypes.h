#pragma once

// Types of the script events (TEvent::m_type): each named after the script method that
// receives it. A new type gets its name here, never a number at the call.
namespace TScriptEvent {

enum Type : int {
    // Item object events (the item's script object).
    OnChildAdd = 7,
    OnChildRemove = 8,
    OnAcquire = 31,
    OnLock = 36,
    // Global events (every event receiver).
    SourceConfigured = 57,
    SourceDisabled = 58,
    SetNetworkPbMessage = 63,
    SetUnsufficientBandwidth = 64,
    OnLoginStatusChanged = 66,
    OnBOPluggedStatusChanged = 67,
    AppActivated = 88,
};

}  // namespace TScriptEvent
