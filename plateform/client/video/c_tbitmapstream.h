#pragma once
#include <QtGlobal>

// One bitmap stream (kind 1 is screen sharing). The body is a stand-in until video is
// built: it records "C_TBitmapStream::Stop(<kind>)".
class C_TBitmapStream
{
public:
    Q_DISABLE_COPY(C_TBitmapStream)
    explicit C_TBitmapStream(int kind)
        : m_kind(kind)
    {
    }
    ~C_TBitmapStream();

    int GetKind() const { return m_kind; }
    void Stop();

private:
    int m_kind;
};
