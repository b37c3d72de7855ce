#pragma once

// The tags a script or the input gives an acquisition, so that OnAcquire knows what asked for
// it. Scripts see them as the constants of the same names.
namespace TAcquireTag {
constexpr int ActionDrag = 101;
constexpr int ActionClick = 102;
constexpr int ActionDblClick = 103;
constexpr int ActionRightClick = 104;
constexpr int ActionSetVisible = 105;
constexpr int ActionUpdatePicto = 106;
constexpr int ActionPin = 107;
constexpr int ActionResize = 108;
}  // namespace TAcquireTag
