#pragma once
#include "i_tvideorender.h"

#include <QImage>
#include <QStringList>

// A render that keeps what it was given: each call as its name, and the last still picture.
class C_TRecordingVideoRender final : public I_TVideoRender
{
public:
    void PushFrame(const QImage& frame) override
    {
        m_calls << QStringLiteral("PushFrame");
        m_lastFrame = frame;
    }
    void Reset() override { m_calls << QStringLiteral("Reset"); }
    void Stop() override { m_calls << QStringLiteral("Stop"); }
    void OnSnapshot() override { m_calls << QStringLiteral("OnSnapshot"); }
    void SetDefaultImage(const QImage& image) override
    {
        m_calls << QStringLiteral("SetDefaultImage");
        m_defaultImage = image;
    }

    QStringList m_calls;
    QImage m_lastFrame;
    QImage m_defaultImage;
};
