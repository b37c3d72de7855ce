#pragma once
#include "i_tserialize.h"

#include <QList>

class S_TMessage;

// The messages of one logical frame, which LOGICAL_FRAME_SERVER carries. Serialised form:
// u32 frame id, u64 frame value, u32 message count, then each message's complete frame.
// Inner frames are scrambled but never AES-encrypted.
class C_TFrame : public I_TSerialize
{
public:
    static constexpr int kHeaderSize = 16;

    explicit C_TFrame(quint32 frameID = 0);
    // Destroys every message.
    ~C_TFrame() override;
    C_TFrame(const C_TFrame&) = delete;
    C_TFrame& operator=(const C_TFrame&) = delete;

    // Empty, with an error line, when a message cannot be written.
    QByteArray Serialize() const override;
    // 16 plus GetSize() + 2 per message: exact, since inner frames take no AES step.
    quint32 GetSerializedSize() const override;
    // Replaces the content. False when the bytes do not hold the header and all the counted
    // messages; the messages read so far then stay in the list.
    bool Deserialize(const QByteArray& bytes) override;
    // Same id and value, and a copy of every message.
    C_TFrame* Clone() const override;

    quint32 m_frameID;
    quint64 m_frameValue = 0;         // carried and copied, not interpreted
    QList<S_TMessage*> m_messages;    // owned, in frame order

private:
    void DeleteMessages();
};
