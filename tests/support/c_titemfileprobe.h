#pragma once
// What the item-file tests reach beyond the operations: the old resource checksums of the
// resource manager, and a failing write of the item file.
#include "c_tresourcemanagerprobe.h"
#include "c_ttestanswers.h"

#include <memory>

namespace TestSupport {
// The item file's writes succeed for the first `writes` calls and fail from then on, until
// the end of the test: a full disk half way through a save.
inline void FailItemFileWritesAfter(int writes)
{
    const QString operation = QStringLiteral("C_TItemManager::Save(write)");
    auto count = std::make_shared<int>(0);
    if (writes <= 0) Arm(operation, false);
    OnCall(operation, [count, writes, operation] {
        if (++*count == writes) Arm(operation, false);
    });
}
}  // namespace TestSupport
