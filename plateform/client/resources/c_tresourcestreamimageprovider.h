#pragma once
#include "c_tmutex.h"
#include "i_resourcecontentprovider.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QtGlobal>

#include <deque>
#include <memory>

class C_TDllRemoteControl;
class QObject;
class S_TSplittedTextureBuffer;

// Whether a JPG at that quality would take more than size bytes, by the size estimate of a
// picture of width × height pixels; true for an empty side.
bool EstimatedImageSizeExceeds(int quality, quint32 width, quint32 height, quint32 size);

// The content provider of the image streams (kind 7: shared screens, module pictures).
//
// On the producing client PushFrame takes each new picture, shows it locally and sends the
// others only its changed 64 × 64 tiles, each as PNG or JPG, in one SPLITTED_TEXTURE_BUFFER,
// or the whole picture when too much changed, when the stream is new or when asked. The
// servers grant the next send with RECEIVE_TEXTURE; a picture without a grant is dropped
// unless it is forced. On the receivers the tiles are painted into a reference picture per
// stream, which becomes the stream resource's picture.
//
// Threads: PushFrame (and what it runs) on producer threads (screen capture, module
// callbacks); ReceiveMessage, AskTexture and the sends on the GUI thread. A message built on
// a producer thread waits in the outbox and is sent by a queued call on the GUI thread, in
// the order the messages were built: the channel-4 client is a GUI-thread object. Lock order:
// the resource manager's lock is never held with m_mutex; m_mutex may be held while a
// stream's lock is taken.
class C_TResourceStreamImageProvider : public I_ResourceContentProvider
{
public:
    // Picture formats of the parts.
    enum Format : quint8 {
        kFormatJpg = 1,
        kFormatPng = 2,
    };

    Q_DISABLE_COPY(C_TResourceStreamImageProvider)
    // Subscribes to 156, 157, 155 and 100, in that order. Made on the GUI thread.
    C_TResourceStreamImageProvider();
    // Unsubscribes; messages still in the outbox are dropped.
    ~C_TResourceStreamImageProvider() override;

    // ---- I_ResourceContentProvider
    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 7; }
    // Nothing to check; the call is traced.
    void CheckMemory() override;
    void CleanCacheFolder() override;
    // True when a reference picture exists for the id.
    bool HasResource(quint32 id) const override;
    // Drops the reference picture; counters, low-colour flag and grants stay. Traced.
    void RemoveResource(quint32 id) override;
    // The number of reference pictures.
    int GetResourceCount() const override;

    // Any thread: a new picture of the stream. False only when no resource has the id. The
    // out sizes are those of the picture used (scaled down beyond 4096 pixels a side).
    bool PushFrame(quint32 id, const QImage& picture, int& outWidth, int& outHeight, bool force);
    // ASK_TEXTURE (id, preview) on channel 4; false without its client. GUI thread. Traced.
    bool AskTexture(quint32 id);

    // The remote-control object (id 0 after construction).
    C_TDllRemoteControl* GetRemoteControl() const { return m_remoteControl.get(); }

private:
    struct S_TStream
    {
        QImage m_reference;  // what the receivers hold (ARGB32); null when none
        int m_fullCount = 0;  // 0 .. kConfig.m_maxFullCount
        int m_jpgCount = 0;
        bool m_lowColour = false;
    };
    struct S_TChanges
    {
        QList<int> m_tiles;     // changed tile indices, in index order
        bool m_tooMany = false;  // send the whole picture instead
    };

    // True when the picture was sent or replaced the reference; rectangles gets what changed.
    bool SendFrame(quint32 id, QImage& image, QList<QRect>& rectangles, bool force);
    S_TChanges FindChangedTiles(const QImage& reference, const QImage& image) TREQUIRES(m_mutex);
    void ResetPicture(quint32 id, const QImage& image, bool forced) TREQUIRES(m_mutex);
    void SendFullPicture(quint32 id, bool forced) TREQUIRES(m_mutex);
    // Queues the message for the GUI thread; sent at once when called there.
    void Post(std::unique_ptr<S_TSplittedTextureBuffer> message) TREQUIRES(m_mutex);
    // GUI thread: sends what the outbox holds, in order.
    void SendPending();
    void Ret_TextureBuffer(const S_TSplittedTextureBuffer& message);
    int Quality() const;

    mutable C_TMutex m_mutex;
    QMap<quint32, S_TStream> m_streams TGUARDED_BY(m_mutex);
    QList<quint32> m_ready TGUARDED_BY(m_mutex);  // granted ids, once per grant
    // The sampling phase of the comparison: (x, y) parities, stepped at every comparison.
    int m_phase TGUARDED_BY(m_mutex) = 3;
    std::deque<std::unique_ptr<S_TSplittedTextureBuffer>> m_outbox TGUARDED_BY(m_mutex);
    bool m_sendPosted TGUARDED_BY(m_mutex) = false;
    // Lives on the GUI thread; the queued sends go to it, so they end with the provider.
    std::unique_ptr<QObject> m_guiContext;
    std::unique_ptr<C_TDllRemoteControl> m_remoteControl;
};
