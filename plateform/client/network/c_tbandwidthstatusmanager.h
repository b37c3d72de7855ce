#pragma once

// The bandwidth status manager kept by the controller for the whole process. The body is a
// stand-in until the room-server transport is built.
class C_TBandwidthStatusManager
{
public:
    C_TBandwidthStatusManager() = default;
    ~C_TBandwidthStatusManager();
};
