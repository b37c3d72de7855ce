#pragma once
#include "i_resourcecontentprovider.h"
#include "i_trtpdatarenderer.h"

#include <QtGlobal>

class S_TVideoStream;

// The content provider of the remote video streams. The body is a stand-in until video
// streams are built: it decodes nothing and knows no stream (HasResource false); its calls
// are traced.
//
// Threads: GUI thread only, RtpData included (the video channel hands packets over as
// copies); each operation checks it.
class C_TResourceStreamVideoProvider : public I_ResourceContentProvider, public I_TRtpDataRenderer
{
public:
    Q_DISABLE_COPY(C_TResourceStreamVideoProvider)
    C_TResourceStreamVideoProvider() = default;
    ~C_TResourceStreamVideoProvider() override = default;

    // ---- I_ResourceContentProvider
    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 5; }
    void CheckMemory() override;
    void CleanCacheFolder() override;
    bool HasResource(quint32 id) const override;
    void RemoveResource(quint32 resourceId) override;
    int GetResourceCount() const override;

    // VIDEO_STREAM: a start makes the stream (NewVideoStream), an end removes it.
    void OnVideoStreamMessage(const S_TVideoStream& message);
    void NewVideoStream(qint32 codec, quint32 resourceId, qint32 width, qint32 height);
    void RtpData(const quint8* payload, int length, const S_TRtpHeader& header, quint32 arrival) override;
};
