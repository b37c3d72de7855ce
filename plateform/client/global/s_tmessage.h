#pragma once
#include "tdeployment.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class C_TAESCipher;

// Base of every protocol message: the frame header fields and the body operations each
// message class overrides. Every instance, whatever its class and wherever it lives
// (stack or heap), counts under the one name "S_TMessage".
//
// A frame: u32 length, u16 selector, u16 type, u32 protocol constant, u64 sender id, body,
// u16 end marker; or, when the AES step runs, the first 12 bytes followed by the AES-CBC
// ciphertext of sender id + body + end marker. Bytes 6 to the end are then scrambled with
// the selector's key.
class S_TMessage
{
public:
    // Bytes of the frame header that precede the body.
    static constexpr quint32 kHeaderSize = 20;
    // Bytes of the end marker that closes the frame.
    static constexpr quint32 kEndMarkerSize = 2;
    // The smallest frame: a header and an end marker.
    static constexpr quint32 kMinFrameSize = kHeaderSize + kEndMarkerSize;
    // The largest frame the readers accept and the writer produces. A length field above
    // it is taken for garbage instead of waiting for bytes that will never come.
    static constexpr quint32 kMaxFrameSize = TDeployment::kMaxFrameLength;

    // Results of ReadFromByte and CheckProtocol.
    enum T_ReadResult : int {
        kReadLast = 0,      // a message read, nothing left
        kReadMore = 1,      // a message read, another frame's bytes follow
        kReadWait = 2,      // the frame is not complete yet; buffer unchanged
        kReadRejected = 3,  // bad bytes removed (that frame, or the whole buffer)
    };

    explicit S_TMessage(quint16 type);
    S_TMessage(const S_TMessage& other);
    S_TMessage& operator=(const S_TMessage& other) = default;

    virtual ~S_TMessage();
    // Frame size without the end marker: 20 + body length. Classes with a variable body
    // compute it from their contents; the base answers the size field.
    virtual quint32 GetSize() const;
    // One log line: the message's name, then each field as label(value); empty here.
    virtual QString ToString() const;
    // Reads the body that starts at the offset (with S_TFieldReader, tprotocolfields.h);
    // returns the offset after the last byte read, or kFieldFailed when a fixed-width field
    // or counted element would pass the end. The buffer ends where the frame's body ends,
    // so a reader that stays within buffer.size() stays inside the frame.
    // The buffer is usually a view over the receive buffer or a decrypted block that goes
    // away after the call: copy the bytes a field keeps (the field reader does), never keep
    // a QByteArray that shares the buffer (a plain copy of it, or mid()/left() of all of it).
    virtual int ChildFromByte(const QByteArray& buffer, int offset);
    // Writes the body from byte kHeaderSize of a buffer sized to GetSize() + 2 (with
    // S_TFieldWriter); returns the offset after the last byte written, or kFieldFailed when
    // the body cannot be written inside the buffer or a field cannot be encoded. ToByte
    // refuses the frame unless the result is exactly GetSize().
    virtual int ChildToByte(QByteArray& buffer) const;
    // Copies every body field into another message of the same class.
    virtual void CopyTo(S_TMessage* other) const;

    // A new message of the same class with the header values (type, size, protocol
    // constant, selector, sender id) and the body copied; its cipher context is the
    // keyless default. Null for a null message. The caller owns the copy.
    static S_TMessage* Clone(const S_TMessage* message);
    // A new, empty message of the code's class, or null for a code without one.
    static S_TMessage* CreateMessage(quint16 code);

    // Types that never take the AES step, whatever the connection's key: the connection
    // handshake, the room entry sent on every channel, the media buffers (which encrypt
    // their own payload) and the UDP keep-alive and its acknowledgement.
    static bool IsAesExempt(quint16 type);

    // The complete frame, ready to be appended to a send buffer. Empty, with an error line
    // naming the type, when no correct frame can be made (a size outside the frame limits,
    // a body that fails or does not fill exactly GetSize(), a failed AES step); callers
    // treat an empty result as not sent.
    static QByteArray ToByte(const S_TMessage* message);

    // Cuts one frame from the start of a receive buffer; result as T_ReadResult. On 0 and 1
    // out is a new message owned by the caller (it takes the cipher context when one is
    // given), otherwise null. The buffer then starts with the next frame's bytes (0: empty);
    // on 2 it is unchanged; on 3 the bad frame was removed, or the whole buffer when its
    // header could not be trusted.
    static int ReadFromByte(QByteArray& buffer, S_TMessage*& out, C_TAESCipher* cipher);
    // The same on the frame that starts at offset, for a loop that reads many frames from
    // one buffer: instead of removing the frame it advances offset past it (past the whole
    // buffer when it is to be cleared); the caller removes buffer.left(offset) once, when
    // the loop ends. Result 1 means bytes remain after the new offset, 0 that none do.
    // Bytes from offset on are unscrambled in place as frames are read.
    static int ReadFromByte(QByteArray& buffer, int& offset, S_TMessage*& out, C_TAESCipher* cipher);

    // 0 when a complete frame starts the buffer, 2 when more bytes are needed (buffer
    // unchanged), 3 when the header is not a frame's (buffer cleared, error logged): a
    // wrong protocol constant, or a length below kMinFrameSize or above kMaxFrameSize.
    static int CheckProtocol(QByteArray& buffer);

    // Reads the header and the body of the unscrambled frame at offset into the message,
    // decrypting with the message's cipher context unless the type is exempt. The received
    // length goes to m_receivedLength; m_size keeps its meaning (20 + body). True when the
    // header, the end marker and the whole body were read.
    static bool FromByte(S_TMessage* message, const QByteArray& buffer, int offset);

    // A new message from the scrambled frame at offset inside a larger buffer (the frames
    // of a logical frame), or null with an error line (bad length, unknown type). The
    // buffer is left as it is. The message keeps the keyless context, and is handed out
    // even when its body or end marker did not read (its body then keeps its defaults).
    static S_TMessage* CreateMessageFromByte(const QByteArray& buffer, int offset);

    quint16 GetType() const { return m_type; }


private:
    quint16 m_type;  // set by the constructor, never changed

public:
    quint32 m_size = kHeaderSize;
    quint32 m_protocolConstant;
    quint16 m_cipherSelector;  // picks the frame's scrambler; sent in clear
    quint64 m_senderId = 0;    // filled by the transport when still 0 at sending
    // The length field of the frame this message was read from (0 for a built message);
    // kept apart from m_size so that GetSize stays 20 + body.
    quint32 m_receivedLength = 0;
    // Not owned; the keyless default (C_TAESCipher::GetDefault) until the transport gives
    // the message its connection's context.
    C_TAESCipher* m_cipher;
};
