#pragma once
#include <QRect>
#include <QtGlobal>

// One bitmap stream (kind 1 is screen sharing, kind 2 the module-fed pictures). The body is
// a stand-in until video is built: it records "C_TBitmapStream::Start(<kind>,<resource id>)",
// "C_TBitmapStream::Stop(<kind>)" and "C_TBitmapStream::SetState(<kind>,<state>)"; no
// stream runs, and the configuration does nothing. It captures no area (a null rectangle
// unless the test support sets one) and its scale is 100.
class C_TBitmapStream
{
    friend class C_TBitmapStreamProbe;

public:
    // Stream kinds of the bitmap stream manager.
    enum T_Kind : int {
        kScreenShare = 1,  // the screen-sharing thread
        kModule = 2,       // pictures handed over by a run-time-loaded module
    };

    Q_DISABLE_COPY(C_TBitmapStream)
    explicit C_TBitmapStream(int kind)
        : m_kind(kind)
    {
    }
    ~C_TBitmapStream();

    int GetKind() const { return m_kind; }
    // Starts feeding the image-stream resource of that id.
    void Start(quint32 resourceId);
    void Stop();
    bool IsRunning() const;
    void Configure() {}
    // The share's state as the controller hands it over (kind 1).
    void SetState(int state);
    // The captured area in screen pixels; null when there is none.
    QRect GetRect() const;
    // The pictures' scale factor in percent.
    int GetScale() const;

private:
    int m_kind;
    bool m_running = false;  // the screen share only; the module stream never runs
    QRect m_captureRect;      // null: no area captured
};
