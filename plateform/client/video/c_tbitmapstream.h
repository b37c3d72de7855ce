#pragma once
#include <QtGlobal>

// One bitmap stream (kind 1 is screen sharing). The body is a stand-in until video is
// built: it records "C_TBitmapStream::Stop(<kind>)" and
// "C_TBitmapStream::SetState(<kind>,<state>)".
class C_TBitmapStream
{
public:
    // Stream kinds of the bitmap stream manager.
    enum T_Kind : int {
        kScreenShare = 1,  // the screen-sharing thread
    };

    Q_DISABLE_COPY(C_TBitmapStream)
    explicit C_TBitmapStream(int kind)
        : m_kind(kind)
    {
    }
    ~C_TBitmapStream();

    int GetKind() const { return m_kind; }
    void Stop();
    // The share's state as the controller hands it over (kind 1).
    void SetState(int state);

private:
    int m_kind;
};
