#pragma once
#include <QtGlobal>

// Presence values of CONTACT_STATUS, of core message 40 and of the panels. Other values the
// server sends are kept and passed on as they are.
namespace TContactPresence {
enum Code : qint32 {
    ONLINE = 1,
    OFFLINE = 2,
    IN_TABLE = 3,
    UNKNOWN = 4,  // not a contact, friendship pending, or blocked
    REMOVED = 5,  // only in core message 40
};
}  // namespace TContactPresence
