#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class C_TAESCipher;

// The payload of a sound or video buffer: the clear bytes of one encoded frame and the
// AES form of them that travels (these frames skip the frame-level AES step, so the
// payload is the only encrypted part).
//
// Sending: SetClear points at the engine's bytes without copying; the first Prepare
// encrypts them, later calls reuse the result. Receiving: SetReceived stores the wire
// form; the first request for the clear bytes decrypts it into memory this object owns.
// Not shared between threads: one message, one owner at a time.
class C_TMediaPayload
{
public:
    C_TMediaPayload() = default;
    // A copy owns its own copy of the clear bytes when the source holds them.
    C_TMediaPayload(const C_TMediaPayload& other);
    C_TMediaPayload& operator=(const C_TMediaPayload& other);
    ~C_TMediaPayload() = default;

    // The engine keeps the bytes alive while the message exists.
    void SetClear(const char* data, quint16 length);
    // The same with a copy of the bytes that this object owns.
    void SetClearCopy(const char* data, quint16 length);
    // The wire form read from a frame; the clear bytes are decrypted on first request.
    void SetReceived(const QByteArray& wire);

    // Makes the wire form on first call (a keyless or null cipher copies). False when the
    // encryption failed: the wire form stays empty, the failure stays (it is logged once,
    // prefixed by owner + "::" + step), and the payload must not be sent.
    bool Prepare(const C_TAESCipher* cipher, const char* owner, const char* step) const;
    // The wire form as it is now (empty before Prepare or SetReceived).
    const QByteArray& Wire() const { return m_wire; }

    // The clear bytes; null with length 0 when there are none, when the wire form is
    // empty, or when it does not decrypt with the cipher.
    const char* Clear(const C_TAESCipher* cipher) const;
    quint16 ClearSize(const C_TAESCipher* cipher) const;
    // True when this object owns the memory of the clear bytes.
    bool OwnsClear() const { return m_owned != nullptr; }

private:
    void CopyFrom(const C_TMediaPayload& other);
    void EnsureClear(const C_TAESCipher* cipher) const;

    mutable QByteArray m_wire;
    mutable const char* m_clear = nullptr;
    mutable quint16 m_clearSize = 0;
    mutable std::unique_ptr<char[]> m_owned;  // the clear bytes when this object owns them
    mutable bool m_wireReady = false;   // m_wire holds the wire form
    mutable bool m_wireFailed = false;  // the encryption failed; never sent
    mutable bool m_clearReady = false;  // m_clear/m_clearSize are valid
};
