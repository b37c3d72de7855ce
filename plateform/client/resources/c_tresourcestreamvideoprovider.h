#pragma once
#include "c_tmutex.h"
#include "i_resourcecontentprovider.h"
#include "i_trtpdatarenderer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QtGlobal>

#include <map>
#include <memory>

class C_TVideoRtpDepacketizer;
class C_TWRTCVideoDecoder;
class I_TVideoRender;
class S_TVideoStream;
namespace webrtc {
class VideoFrame;
}

// The content provider of the video streams (kind 5): one decoder per received stream, fed
// the stream's RTP packets, and every decoded frame made the stream resource's next picture
// and pushed to the two render targets it came with. It also keeps the streams this client
// captures itself (id -> capture kind).
//
// Threads: RtpData, NewVideoStream, OnVideoStreamMessage, RemoveResource and UpdateRenders
// on the GUI thread (each checks it), and the destructor; OnDecodedFrame on decoder and
// capture threads; the local-stream table from any thread. Locks: the resource manager's,
// then a stream's (OnDecodedFrame); the provider's own lock is never held with the manager's.
class C_TResourceStreamVideoProvider : public I_ResourceContentProvider, public I_TRtpDataRenderer
{
public:
    Q_DISABLE_COPY(C_TResourceStreamVideoProvider)
    // The largest frame taken; every stream's conversion buffer has its size.
    static constexpr int kMaxFrameWidth = 1920;
    static constexpr int kMaxFrameHeight = 1080;
    static constexpr int kFrameBufferBytes = kMaxFrameWidth * kMaxFrameHeight * 4;
    // Packets of a stream without decoder before one is made for it.
    static constexpr int kOrphanPacketLimit = 50;
    static constexpr qint32 kNoCapture = -1;

    C_TResourceStreamVideoProvider();
    // Ends the local streams, then deletes every decoder (each waits for its thread).
    ~C_TResourceStreamVideoProvider() override;

    // ---- I_ResourceContentProvider
    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 5; }
    void CheckMemory() override;
    void CleanCacheFolder() override;
    // A local stream whose capture kind is not kNoCapture.
    bool HasResource(quint32 id) const override;
    // Ends the stream: a local one is forgotten, a received one's decoder stopped and retired.
    void RemoveResource(quint32 resourceId) override;
    // The local streams.
    int GetResourceCount() const override;

    // VIDEO_STREAM: a start makes the stream (NewVideoStream), an end removes it.
    void OnVideoStreamMessage(const S_TVideoStream& message);
    // The decoder of a stream, unless it has one; negative sizes are taken as 0.
    void NewVideoStream(qint32 codec, quint32 resourceId, qint32 width, qint32 height);
    // One packet of the stream named by the SSRC, for its decoder; 51 packets without one
    // make one.
    void RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32 arrival) override;
    // A decoded or captured frame of the stream into its picture and the given targets (either
    // may be null): false for a frame without pixels or above 1920 × 1080, and for an id that
    // names no video stream. Target 1 is given a view valid during the call only.
    bool OnDecodedFrame(quint32 id, const webrtc::VideoFrame& frame, I_TVideoRender* target1,
                        I_TVideoRender* target2);
    void SetLocalStream(quint32 id, qint32 captureKind);
    // kNoCapture when the id is not a local stream.
    qint32 GetLocalStream(quint32 id) const;
    // Every decoder looks its renders up again.
    void UpdateRenders();

private:
    friend class C_TResourceStreamVideoProviderProbe;

    // The frame interval of new decoders, from the webcam frame rate option.
    static qint32 FrameInterval();
    // The parser of a codec, made at its first packet.
    const C_TVideoRtpDepacketizer& Depacketizer(qint32 codec);

    mutable C_TMutex m_lock;
    QMap<quint32, qint32> m_localStreams TGUARDED_BY(m_lock);
    // Changed on the GUI thread only, under m_lock; the GUI thread reads it without.
    QMap<quint32, C_TWRTCVideoDecoder*> m_decoders;  // owned
    QList<C_TWRTCVideoDecoder*> m_retired;           // owned; ended, their threads done or ending
    QHash<quint32, int> m_packetCounts;              // GUI thread
    // Touched under the resource manager's lock (OnDecodedFrame) and by the destructor.
    std::map<quint32, std::unique_ptr<quint8[]>> m_frameBuffers;
    // GUI thread.
    std::map<qint32, std::unique_ptr<C_TVideoRtpDepacketizer>> m_depacketizers;
};
