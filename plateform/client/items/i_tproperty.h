#pragma once
#include <QString>
#include <QtGlobal>

class I_TItem;

// One typed value array of an item: integers, decimals, booleans or texts under a 16-bit
// property id. Element indexes are signed so that a script's negative index meets the
// access check instead of wrapping.
class I_TProperty
{
public:
    // Value types; any other code is kept but never read, written as values, compared or
    // dumped.
    enum Type : qint32 {
        TUnset = 0,
        TLong = 1,
        TDouble = 2,  // 32-bit float end to end
        TBool = 3,
        TString = 4,
    };

    // The property ids that have a built-in name.
    enum Id : quint16 {
        PROPERTY_FLAG = 0,
        PROPERTY_POSITION_VALUE = 1,
        PROPERTY_POSITION_DOCK = 2,
        PROPERTY_POSITION_MARGIN = 3,
        PROPERTY_RESSOURCE_TYPE = 4,
        PROPERTY_RESSOURCE_VALUE = 5,
        PROPERTY_RESSOURCE_INDEX = 6,
        PROPERTY_SIZE_VALUE = 8,
        PROPERTY_ORIGIN_POSITION = 9,
        PROPERTY_RESSOURCE_PRIVATE_VALUE = 10,
        PROPERTY_RESSOURCE_HIGHLIGHT_VALUE = 11,
        PROPERTY_TYPE = 12,
        PROPERTY_TEXT_FONT_NAME = 15,
        PROPERTY_TEXT_ITALIC = 16,
        PROPERTY_TEXT_UNDERLINE = 17,
        PROPERTY_TEXT_ALIGN = 18,
        PROPERTY_COLOR = 19,
        PROPERTY_RENDERERVIEW_SIZE = 20,
        PROPERTY_RENDERERVIEW_FULLSCREEN = 21,
        PROPERTY_RENDERERVIEW_SHOWCURSOR = 22,
        PROPERTY_TEXT_WORDWRAP = 23,
        PROPERTY_SCENE_VISIBLE = 24,
        PROPERTY_SCENE_ENABLE = 25,
        PROPERTY_SCENE_INTERACTIVE = 26,
        PROPERTY_SCENE_FIXE = 27,
        PROPERTY_CLIC_CALLBACK = 28,
        PROPERTY_ROOM_KEY = 30,
        PROPERTY_ROOM_MAX_USER = 31,
        PROPERTY_ROOM_NB_USER = 32,
        PROPERTY_ROOM_CURRENT_USER_ID = 33,
        PROPERTY_ROOM_REMAINING_TIME = 34,
        PROPERTY_ROOM_NAME = 35,
        PROPERTY_SLOT_STATUS = 36,
        PROPERTY_NETWORK_STATUS = 37,
        PROPERTY_TEXT_BOLD = 39,
        PROPERTY_REFERENCES_FOR_ALL = 40,
        PROPERTY_HAS_CHANGED = 45,
        PROPERTY_CHAT_MESSAGE = 50,
        PROPERTY_CHAT_RECEIVER = 51,
        PROPERTY_CHAT_SENDER = 52,
        PROPERTY_SOUND_DIMENSION = 53,
        PROPERTY_SOUND_PLAY = 54,
        PROPERTY_SOUND_LOOP = 55,
        PROPERTY_SOUND_STATUS = 56,
        PROPERTY_VIDEO_PLAY = 57,
        PROPERTY_VIDEO_STATUS = 58,
        PROPERTY_VIDEO_LOOP = 59,
        PROPERTY_USER_ID = 60,
        PROPERTY_USER_NAME = 61,
        PROPERTY_USER_COLOR = 62,
        PROPERTY_USER_IS_OWNER = 63,
        PROPERTY_USER_IS_MASTER = 64,
        PROPERTY_USER_LISTEN_ZONE = 65,
        PROPERTY_USER_TALK_ZONE = 66,
        PROPERTY_USER_WEBCAMID = 67,
        PROPERTY_USER_HANDUP = 68,
        PROPERTY_SPLINE = 100,
    };

    virtual ~I_TProperty() = default;

    virtual qint32 GetType() const = 0;
    virtual quint16 GetSize() const = 0;
    // Changes the id only; the name stays the one given at construction.
    virtual void SetID(quint16 id) = 0;
    virtual quint16 GetID() const = 0;
    // The owner item, not owned; may be null.
    virtual I_TItem* GetItem() const = 0;
    virtual bool IsLocal() const = 0;
    virtual bool IsShared() const = 0;
    // No check, no notification; growing adds zero cells.
    virtual bool Resize(quint16 count) = 0;

    // Setters: false when the owner or the access check refuses the write. A silent write
    // of a shared property only marks it changed on the owner.
    virtual bool SetString(qint32 index, const QString& text, bool silent = false) = 0;
    virtual bool SetDouble(qint32 index, float value, bool silent = false) = 0;
    virtual bool SetBool(qint32 index, bool value, bool silent = false) = 0;
    virtual bool SetLong(qint32 index, qint32 value, bool silent = false) = 0;
    // Getters: false when the access check refuses the read; out is left as it was then.
    virtual bool GetString(qint32 index, QString& out) const = 0;
    virtual bool GetDouble(qint32 index, float& out) const = 0;
    virtual bool GetBool(qint32 index, bool& out) const = 0;
    virtual bool GetLong(qint32 index, qint32& out) const = 0;

    // Appends one line describing the property (no line break).
    virtual void Dump(QString& out) const = 0;
    // Same type, same count, equal values (a NaN is equal to nothing).
    virtual bool IsEqual(const I_TProperty* other) const = 0;
    // A copy owned by the given item, holding the same values; the caller owns it.
    virtual I_TProperty* CloneFor(I_TItem* item) const = 0;
};
