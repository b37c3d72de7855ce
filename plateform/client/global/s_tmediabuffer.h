#pragma once
#include "c_tmediapayload.h"
#include "s_tmessage.h"

// The body the sound (170) and video (180) buffers share: session id, counter, media
// header, payload. These frames skip the AES step: the header fields and the media header
// are only scrambled, and the payload alone is encrypted with the message's cipher
// context, once, on the first GetSize.
// Hand-written body: the payload is encrypted on the first sizing and decrypted on demand.
class S_TMediaBuffer : public S_TMessage
{
public:
    // 20 + 8 + 4 + 2 + media header + 2 + encrypted payload; encrypts on the first call.
    quint32 GetSize() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    // kFieldFailed when the payload could not be encrypted, so the frame is never written.
    int ChildToByte(QByteArray& buffer) const override;
    // Copies the ids, both arrays and the cipher context into a message of the same class;
    // the copy owns its own copy of the clear payload when this message holds one.
    void CopyTo(S_TMessage* other) const override;

    // The payload array as it travels (encrypted; the clear bytes when keyless).
    const QByteArray& GetPayload() const { return m_payload.Wire(); }
    bool OwnsPayload() const { return m_payload.OwnsClear(); }

    quint64 m_sessionId = 0;   // the room session id
    quint32 m_counter = 0;     // media counter (the send sequence over UDP)
    QByteArray m_mediaHeader;  // laid out by the engine: 16 bytes for sound, 20 for video

protected:
    // className starts the payload's log lines ("S_TSoundBuffer::GetSize() ...").
    S_TMediaBuffer(quint16 type, const char* className);

    C_TMediaPayload m_payload;

private:
    const char* m_className;
};
