#pragma once
class QImage;

// The render target of one video picture: the producers (a decoder per received stream, the
// local capture) hand it frames, and the controller shows a still picture in it until video
// arrives. The controller keeps renders without owning them; a render that goes away
// unregisters with C_TMain::RemoveVideoRender. The operations keep this slot order.
class I_TVideoRender
{
public:
    virtual ~I_TVideoRender() = default;
    // The producer's thread: the newest frame; the render never writes into it.
    virtual void PushFrame(const QImage& frame) = 0;
    // GUI thread: a producer starts feeding this render.
    virtual void Reset() = 0;
    // GUI thread: the producer stops feeding; the still picture shows again.
    virtual void Stop() = 0;
    // GUI thread: take a snapshot of what is shown.
    virtual void OnSnapshot() = 0;
    // GUI thread: the still picture shown while no video arrives.
    virtual void SetDefaultImage(const QImage& image) = 0;
};
