#pragma once
#include "s_tmediabuffer.h"

// One encoded audio frame (type 170), sent by the local engine or received from another
// user; its body and payload AES are the media buffers' (S_TMediaBuffer).
class S_TSoundBuffer : public S_TMediaBuffer
{
public:
    static constexpr quint16 kType = 170;

    S_TSoundBuffer();

    QString ToString() const override;

    // Sending: the encoded frame, not copied; the caller keeps it alive while the message exists.
    void SetSamples(const char* data, quint16 length) { m_payload.SetClear(data, length); }
    // Sending: a copy of the encoded frame that the message owns.
    void SetOwnedSamples(const char* data, quint16 length) { m_payload.SetClearCopy(data, length); }
    // The clear payload; a received one is decrypted with the message's context on first
    // request, and is empty when the payload array is empty or does not decrypt.
    const char* GetSamples() const { return m_payload.Clear(m_cipher); }
    quint16 GetSamplesSize() const { return m_payload.ClearSize(m_cipher); }
};
