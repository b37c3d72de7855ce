#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class C_TAESCipher;

// Base of every protocol message: the frame header fields and the body operations each
// message class overrides. Every instance, whatever its class and wherever it lives
// (stack or heap), counts under the one name "S_TMessage".
class S_TMessage
{
public:
    // Bytes of the frame header that precede the body.
    static constexpr quint32 kHeaderSize = 20;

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
    virtual int ChildFromByte(const QByteArray& buffer, int offset);
    // Writes the body from byte kHeaderSize of a buffer sized to GetSize() (with
    // S_TFieldWriter); returns the offset after the last byte written, or kFieldFailed when
    // the body cannot be written inside the buffer or a field cannot be encoded.
    virtual int ChildToByte(QByteArray& buffer) const;
    // Copies every body field into another message of the same class.
    virtual void CopyTo(S_TMessage* other) const;

    // A new message of the same class with the header values (type, size, protocol
    // constant, selector, sender id) and the body copied; its cipher context is the
    // keyless default. Null for a null message. The caller owns the copy.
    static S_TMessage* Clone(const S_TMessage* message);
    // A new, empty message of the code's class, or null for a code without one.
    static S_TMessage* CreateMessage(quint16 code);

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
