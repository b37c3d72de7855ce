#pragma once
#include "c_olksynchobject.h"

class C_OLKStream;

// The script object of a sprite-stream item (types 5 and 7): binds a stream resource to the
// item by its kind, id and size, reports the size with the stream's as fallback, and sets the
// alpha. All of it lives in the item's properties.
class C_OLKSpriteStream : public C_OLKSynchObject
{
public:
    // Id 0 makes a new item; every construction asks for FLAG_RELEASE_ON_TOP.
    C_OLKSpriteStream(quint32 id, bool global);
    // The script class "SpriteStream", once per script state (the class-registration hub).
    static void RegisterScriptClass();

    float GetWidth() override;
    float GetHeight() override;

    void SetStream(C_OLKStream* stream);
    C_OLKStream* GetStream() const;
    int GetStreamID() const;
    // White with that alpha.
    void SetAlpha(int alpha);
    int GetAlpha() const;
};
OLK_TYPE_NAME(C_OLKSpriteStream, "class C_OLKSpriteStream")
