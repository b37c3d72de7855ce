#include "titemnumbers.h"

#include <cmath>
#include <limits>

namespace TItemNumbers {

qint32 ToInt(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<qint32>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<qint32>::min();
    return qint32(value);
}

quint8 ItemTypeForResourceType(qint32 resourceType)
{
    switch (resourceType) {
    case 1: return 1;
    case 2: return 9;
    case 3: return 7;
    case 6: return 5;
    case 8: return 10;
    case 9: return 11;
    case 10: return 12;
    case 11: return 13;
    default: return 0;
    }
}

}  // namespace TItemNumbers
