#pragma once
#include "tpropertylist.h"

#include <QtGlobal>

// The property ids that the client names and that have no built-in name (the CODE rows of
// the id list; I_TProperty::Id holds those that have one).
namespace TPropertyId {

enum Id : quint16 {
#define TPROPERTY_NAMED_SKIPPED(name, id)
#define TPROPERTY_CODE_ENUMERATOR(name, id) name = id,
    TPROPERTY_ID_LIST(TPROPERTY_NAMED_SKIPPED, TPROPERTY_CODE_ENUMERATOR)
#undef TPROPERTY_NAMED_SKIPPED
#undef TPROPERTY_CODE_ENUMERATOR
};

}  // namespace TPropertyId

// The values of a text's alignment property (elements 0 and 1), as items store them.
namespace TTextAlign {
enum Horizontal : qint32 { kLeft = 0, kCenter = 1, kRight = 2, kJustify = 3 };
enum Vertical : qint32 { kTop = 0, kMiddle = 1, kBottom = 2 };
}  // namespace TTextAlign

// The elements of a scene item's position property: the view its camera shows.
namespace TSceneViewElement {
enum Index : qint32 { kX = 0, kY = 1, kZoom = 2, kAngle = 3, kFollowZoom = 4 };
}  // namespace TSceneViewElement

// The kind codes of property 4 (PROPERTY_RESSOURCE_TYPE), as scripts name them; writing one
// also gives the item its type.
namespace TResourceTypeCode {
enum Code : qint32 {
    kBitmap = 1,        // RESOURCE_TYPE_BITMAP: a sprite
    kText = 2,          // RESOURCE_TYPE_TEXT
    kBitmapStream = 3,  // RESOURCE_TYPE_BITMAPSTREAM: an image stream
    kAudioStream = 4,   // RESOURCE_TYPE_AUDIOSTREAM
    kVideoFile = 5,     // RESOURCE_TYPE_VIDEOFILE
    kVideoStream = 6,   // RESOURCE_TYPE_VIDEOSTREAM
    kHtml = 7,          // RESOURCE_TYPE_HTML
    kLayer = 8,         // RESOURCE_TYPE_LAYER
    kPath = 9,          // RESOURCE_TYPE_PATH
    kStabiline = 10,    // no script constant
    kLinkline = 11,     // no script constant
};
}  // namespace TResourceTypeCode
