#pragma once
#include <QtGlobal>

// The property ids that the client reads or writes and that have no built-in name
// (I_TProperty::Id holds those that have one). The names here are for the code only: a
// property under one of these ids is named as any property without a built-in name.
namespace TPropertyId {

enum Id : quint16 {
    PROPERTY_PEN_WIDTH = 7,                 // an annotation's pen, a line's width
    PROPERTY_ORIGIN_SIZE = 14,              // two numbers: an image's or a stabiline's reference size
    PROPERTY_ROOM_PREMIUM = 38,             // the room item: a room of more than two users
    PROPERTY_HIGHLIGHT_COLOR = 41,          // red, green, blue, alpha
    PROPERTY_TEXT_RANGE = 42,               // lines shown, first line shown
    PROPERTY_MAGNET_STEPS = 46,             // the magnet grid's x and y steps
    PROPERTY_SPRITE_ADJUST_TO_BITMAP = 70,  // a new texture also resizes the image
    PROPERTY_STABILINE_ENDS = 90,           // start x, start y, end x, end y
    PROPERTY_LINK_TARGET = 91,              // the id of the item a link line points to
    PROPERTY_LINK_START_ARROW = 92,         // a link line's start-arrow switch
    PROPERTY_LINK_END_ARROW = 94,           // its end-arrow switch
    PROPERTY_LINK_ARROW_SIZE = 95,          // its arrow size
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
    kVideoStream = 6,   // RESOURCE_TYPE_VIDEOSTREAM
    kStabiline = 10,    // no script constant
    kLinkline = 11,     // no script constant
};
}  // namespace TResourceTypeCode
