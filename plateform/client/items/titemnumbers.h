#pragma once
#include <QtGlobal>

// Number conversions of the item model.
namespace TItemNumbers {

// A decimal used as an integer (z, scene size, text size): NaN is 0, values outside the
// i32 range are clamped, the rest cut towards zero.
qint32 ToInt(float value);

// The values of the resource-type property (property 4), the scripts' RESOURCE_TYPE_*.
enum ResourceKind : qint32 {
    kResourceBitmap = 1,
    kResourceText = 2,
    kResourceBitmapStream = 3,
    kResourceAudioStream = 4,
    kResourceVideoFile = 5,
    kResourceVideoStream = 6,
    kResourceHtml = 7,
    kResourceLayer = 8,
    kResourcePath = 9,
    kResourceStabiline = 10,
    kResourceLinkline = 11,
};

// The item type (C_TItem::Type) that a resource type gives: bitmap -> sprite, text -> text,
// bitmap stream -> sprite stream 2, video stream -> sprite stream, layer -> layer,
// path -> spline, stabiline -> stabiline, link line -> link line, anything else none.
quint8 ItemTypeForResourceType(qint32 resourceType);

}  // namespace TItemNumbers
