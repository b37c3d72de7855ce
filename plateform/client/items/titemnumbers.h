#pragma once
#include <QtGlobal>

// Number conversions of the item model.
namespace TItemNumbers {

// A decimal used as an integer (z, scene size, text size): NaN is 0, values outside the
// i32 range are clamped, the rest cut towards zero.
qint32 ToInt(float value);

// The item type that a resource type (property 4) gives: 1 -> 1, 2 -> 9, 3 -> 7, 6 -> 5,
// 8 -> 10, 9 -> 11, 10 -> 12, 11 -> 13, anything else 0.
quint8 ItemTypeForResourceType(qint32 resourceType);

}  // namespace TItemNumbers
