#pragma once

// Every property id the client names, listed once, in id order. NAMED rows have a built-in
// name (I_TProperty::Id, and the name a property under that id takes); CODE rows are named
// for the code only (TPropertyId::Id): a property under one of them is named as any property
// without a built-in name. The enums, the built-in names and the scripts' PROPERTY_* constants
// are made from this list: a new id is one row here plus its behaviour.
#define TPROPERTY_ID_LIST(NAMED, CODE) \
    NAMED(PROPERTY_FLAG, 0) \
    NAMED(PROPERTY_POSITION_VALUE, 1) \
    NAMED(PROPERTY_POSITION_DOCK, 2) \
    NAMED(PROPERTY_POSITION_MARGIN, 3) \
    NAMED(PROPERTY_RESSOURCE_TYPE, 4) \
    NAMED(PROPERTY_RESSOURCE_VALUE, 5) \
    NAMED(PROPERTY_RESSOURCE_INDEX, 6) \
    CODE(PROPERTY_PEN_WIDTH, 7)  /* an annotation's pen, a line's width */ \
    NAMED(PROPERTY_SIZE_VALUE, 8) \
    NAMED(PROPERTY_ORIGIN_POSITION, 9) \
    NAMED(PROPERTY_RESSOURCE_PRIVATE_VALUE, 10) \
    NAMED(PROPERTY_RESSOURCE_HIGHLIGHT_VALUE, 11) \
    NAMED(PROPERTY_TYPE, 12) \
    CODE(PROPERTY_ORIGIN_SIZE, 14)  /* two numbers: an image's or a stabiline's reference size */ \
    NAMED(PROPERTY_TEXT_FONT_NAME, 15) \
    NAMED(PROPERTY_TEXT_ITALIC, 16) \
    NAMED(PROPERTY_TEXT_UNDERLINE, 17) \
    NAMED(PROPERTY_TEXT_ALIGN, 18) \
    NAMED(PROPERTY_COLOR, 19) \
    NAMED(PROPERTY_RENDERERVIEW_SIZE, 20) \
    NAMED(PROPERTY_RENDERERVIEW_FULLSCREEN, 21) \
    NAMED(PROPERTY_RENDERERVIEW_SHOWCURSOR, 22) \
    NAMED(PROPERTY_TEXT_WORDWRAP, 23) \
    NAMED(PROPERTY_SCENE_VISIBLE, 24) \
    NAMED(PROPERTY_SCENE_ENABLE, 25) \
    NAMED(PROPERTY_SCENE_INTERACTIVE, 26) \
    NAMED(PROPERTY_SCENE_FIXE, 27) \
    NAMED(PROPERTY_CLIC_CALLBACK, 28) \
    NAMED(PROPERTY_ROOM_KEY, 30) \
    NAMED(PROPERTY_ROOM_MAX_USER, 31) \
    NAMED(PROPERTY_ROOM_NB_USER, 32) \
    NAMED(PROPERTY_ROOM_CURRENT_USER_ID, 33) \
    NAMED(PROPERTY_ROOM_REMAINING_TIME, 34) \
    NAMED(PROPERTY_ROOM_NAME, 35) \
    NAMED(PROPERTY_SLOT_STATUS, 36) \
    NAMED(PROPERTY_NETWORK_STATUS, 37) \
    CODE(PROPERTY_ROOM_PREMIUM, 38)  /* the room item: a room of more than two users */ \
    NAMED(PROPERTY_TEXT_BOLD, 39) \
    NAMED(PROPERTY_REFERENCES_FOR_ALL, 40) \
    CODE(PROPERTY_HIGHLIGHT_COLOR, 41)  /* red, green, blue, alpha */ \
    CODE(PROPERTY_TEXT_RANGE, 42)  /* lines shown, first line shown */ \
    NAMED(PROPERTY_HAS_CHANGED, 45) \
    CODE(PROPERTY_MAGNET_STEPS, 46)  /* the magnet grid's x and y steps */ \
    NAMED(PROPERTY_CHAT_MESSAGE, 50) \
    NAMED(PROPERTY_CHAT_RECEIVER, 51) \
    NAMED(PROPERTY_CHAT_SENDER, 52) \
    NAMED(PROPERTY_SOUND_DIMENSION, 53) \
    NAMED(PROPERTY_SOUND_PLAY, 54) \
    NAMED(PROPERTY_SOUND_LOOP, 55) \
    NAMED(PROPERTY_SOUND_STATUS, 56) \
    NAMED(PROPERTY_VIDEO_PLAY, 57) \
    NAMED(PROPERTY_VIDEO_STATUS, 58) \
    NAMED(PROPERTY_VIDEO_LOOP, 59) \
    NAMED(PROPERTY_USER_ID, 60) \
    NAMED(PROPERTY_USER_NAME, 61) \
    NAMED(PROPERTY_USER_COLOR, 62) \
    NAMED(PROPERTY_USER_IS_OWNER, 63) \
    NAMED(PROPERTY_USER_IS_MASTER, 64) \
    NAMED(PROPERTY_USER_LISTEN_ZONE, 65) \
    NAMED(PROPERTY_USER_TALK_ZONE, 66) \
    NAMED(PROPERTY_USER_WEBCAMID, 67) \
    NAMED(PROPERTY_USER_HANDUP, 68) \
    CODE(PROPERTY_SPRITE_ADJUST_TO_BITMAP, 70)  /* a new texture also resizes the image */ \
    CODE(PROPERTY_STABILINE_ENDS, 90)  /* start x, start y, end x, end y */ \
    CODE(PROPERTY_LINK_TARGET, 91)  /* the id of the item a link line points to */ \
    CODE(PROPERTY_LINK_START_ARROW, 92)  /* a link line's start-arrow switch */ \
    CODE(PROPERTY_LINK_END_ARROW, 94)  /* its end-arrow switch */ \
    CODE(PROPERTY_LINK_ARROW_SIZE, 95)  /* its arrow size */ \
    NAMED(PROPERTY_SPLINE, 100) \
    CODE(PROPERTY_CUSTOM, 1000)  /* a script constant; the client gives it no meaning */
