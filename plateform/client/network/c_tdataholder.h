#pragma once
#include "c_tsingleton.h"

#include <QtGlobal>

// The frame-rate counter of the table view: every repaint counts a frame; the rate is the
// frames per second of the current one-second span. GUI thread only.
class C_TDataHolder
{
public:
    Q_DISABLE_COPY(C_TDataHolder)
    static void Create();
    static C_TDataHolder* GetInstance();
    static void Destroy();

    void AddFrame();
    double GetFrameRate() const { return m_frameRate; }

private:
    friend class C_TSingleton<C_TDataHolder>;

    C_TDataHolder();
    virtual ~C_TDataHolder();

    quint64 m_startTime = 0;  // monotonic ms at the start of the span
    quint64 m_frameCount = 0;
    double m_frameRate = 0.0;
};
