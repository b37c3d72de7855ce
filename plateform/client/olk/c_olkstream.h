#pragma once
#include "c_olkresource.h"
#include "slb_typeid.h"

class C_TBitmapStream;
class I_TVideoCaptureDevice;

// The script class "Stream": a live picture resource and its source, a capture device of
// the video manager (kind 5, a video stream) or a bitmap stream of the bitmap-stream manager
// (kind 7, an image stream: 1 the screen share, 2 the module-fed pictures). The stream keeps
// no pointer to its source: every call looks it up again by kind and key, so a device that
// left the video manager makes the calls do nothing until it is back. Deleting the stream
// (with its resource) stops its source first. GUI thread only.
class C_OLKStream : public C_OLKResource
{
public:
    explicit C_OLKStream(quint32 id);
    ~C_OLKStream() override;

    // Each sets kind and source, whatever follows, then makes a new TLocal stream resource
    // and wraps it; false with an ERROR line without the source (bitmap streams) or the
    // resource, false without a line without the manager.
    bool InitializeFromVideoDevice(int source);
    bool InitializeFromBitmapDevice(int source);
    bool InitializeFromAppSharing();
    bool InitializeFromCustomDll();
    // The capture device's settings dialog (kind 5); the bitmap stream's configuration (7).
    void OpenConfigureUI();

    // The kind field (5 a video stream, 7 an image stream); the wrapped resource's kind at
    // construction, 0 without one.
    qint32 GetKind() const { return m_kind; }
    int GetSource() const { return m_source; }
    // The capture size while the device captures (kind 5), else the set size.
    int GetWidth() const;
    int GetHeight() const;
    // The size the next Start of a video stream asks for.
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }

    void Start();
    // Stops the source; the screen share also ends the window's presentation (56, 0) and
    // posts "AppShareStatus".
    void Stop();
    // Image streams only: the bitmap stream's state, then message 57.
    void Play();
    void Pause();
    bool IsPlaying() const;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    I_TVideoCaptureDevice* Device() const;
    C_TBitmapStream* BitmapStream() const;
    // Creates the stream resource of that kind and wraps it; the ERROR line names the method.
    bool CreateStreamResource(qint32 kind, const char* method);
    static void SendToWindow(int code, int value);

    int m_width = 0;
    int m_height = 0;
    qint32 m_kind = 0;
    int m_source = 0;
};
OLK_TYPE_NAME(C_OLKStream, "class C_OLKStream")
