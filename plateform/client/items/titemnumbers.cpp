/*
 * Turns item decimals into 32-bit integers without an out-of-range cast, and maps a resource type
 * value to the item type it gives.
 */
#include "titemnumbers.h"

#include "c_titem.h"

#include <cmath>
#include <limits>

namespace TItemNumbers {

qint32 ToInt(float value)
{
    if (std::isnan(value)) return 0;
    // No float equals 2147483647: the literal rounds to 2147483648, so this also catches the
    // smallest float whose cast would overflow.
    if (value >= 2147483647.0f) return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<qint32>::min();
    return qint32(value);
}

quint8 ItemTypeForResourceType(qint32 resourceType)
{
    switch (resourceType) {
    case kResourceBitmap: return C_TItem::TypeSprite;
    case kResourceText: return C_TItem::TypeText;
    case kResourceBitmapStream: return C_TItem::TypeSpriteStream2;
    case kResourceVideoStream: return C_TItem::TypeSpriteStream;
    case kResourceLayer: return C_TItem::TypeLayer;
    case kResourcePath: return C_TItem::TypeSpline;
    case kResourceStabiline: return C_TItem::TypeStabiline;
    case kResourceLinkline: return C_TItem::TypeLinkline;
    default: return C_TItem::TypeNone;
    }
}

}  // namespace TItemNumbers
