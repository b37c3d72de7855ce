#pragma once
#include "c_tmediapayload.h"
#include "s_tmessage.h"

// One encoded video frame (type 180), sent by the local engine or received from another
// user. The frame skips the AES step: the header fields and the media header are only
// scrambled, and the payload alone is encrypted with the message's cipher context, once,
// on the first GetSize.
class S_TVideoBuffer : public S_TMessage
{
public:
    static constexpr quint16 kType = 180;

    S_TVideoBuffer();

    // 20 + 8 + 4 + 2 + media header + 2 + encrypted payload; encrypts on the first call.
    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    // kFieldFailed when the payload could not be encrypted, so the frame is never written.
    int ChildToByte(QByteArray& buffer) const override;
    // Copies the ids, both arrays and the cipher context; the copy owns its own copy of
    // the clear payload when this message holds one.
    void CopyTo(S_TMessage* other) const override;

    // Sending: the encoded frame, not copied; the caller keeps it alive while the message exists.
    void SetVideo(const char* data, quint16 length) { m_payload.SetClear(data, length); }
    // The clear payload; a received one is decrypted with the message's context on first
    // request, and is empty when the payload array is empty or does not decrypt.
    const char* GetVideo() const { return m_payload.Clear(m_cipher); }
    quint16 GetVideoSize() const { return m_payload.ClearSize(m_cipher); }
    // The payload array as it travels (encrypted; the clear bytes when keyless).
    const QByteArray& GetPayload() const { return m_payload.Wire(); }
    bool OwnsPayload() const { return m_payload.OwnsClear(); }

    quint64 m_sessionId = 0;   // the room session id
    quint32 m_counter = 0;     // media counter (the send sequence over UDP)
    QByteArray m_mediaHeader;  // 20 bytes, laid out by the video engine

private:
    C_TMediaPayload m_payload;
};
