#pragma once
#include <optional>

// What a test runs in place of a join's steps, which reach the back end and the room
// servers: the connector's JoinTheRoom asks it first when one is installed.
class I_TJoinSteps
{
public:
    virtual ~I_TJoinSteps() = default;
    // The join's answer, or none: the connector runs its own steps.
    virtual std::optional<bool> JoinTheRoom() = 0;
};
