#pragma once
#include <QtGlobal>

// The session's user slots: how many a session has, and the status values of the slot-status
// list, of the user items' property 36 and of the scripts' SLOT_STATUS_* constants. The
// classes that keep slots name these under their own names.
namespace TSlot {
constexpr int kCount = 120;
enum Status : qint32 {
    UNDESCRIBED = 0,  // no description has said anything of it (the scripts' "closed")
    FREE = 1,
    RESERVED = 2,
    OCCUPIED = 3,
};
}  // namespace TSlot
