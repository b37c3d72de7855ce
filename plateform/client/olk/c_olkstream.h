#pragma once
#include "c_olkresource.h"
#include "slb_typeid.h"

// The script class "Stream": a stream resource for the sprite streams. A stand-in until the
// document classes are built: a Stream binds an existing resource by id (no capture device,
// no screen sharing, no module) and keeps the size scripts set on it.
class C_OLKStream : public C_OLKResource
{
public:
    explicit C_OLKStream(quint32 id);

    // The resource's kind (5 a video stream, 7 an image stream); 0 without resource.
    qint32 GetKind() const;
    // The set size, 0 until set.
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    int m_width = 0;
    int m_height = 0;
};
OLK_TYPE_NAME(C_OLKStream, "class C_OLKStream")
