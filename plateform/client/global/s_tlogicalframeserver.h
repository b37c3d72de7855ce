#pragma once
#include "s_tmessage.h"

class C_TFrame;

// LOGICAL_FRAME_SERVER (87): one logical frame (C_TFrame) in a long byte array. The message
// owns the frame it read or copied; a frame that could not be read leaves it without one.
// Hand-written body: a nested frame of messages, under a nesting limit.
class S_TLogicalFrameServer : public S_TMessage
{
public:
    static constexpr quint16 kType = 87;
    // Envelopes inside envelopes deeper than this are read as holding no frame: the peer
    // decides the depth, and each level recurses.
    static constexpr int kMaxNesting = 4;

    S_TLogicalFrameServer();
    ~S_TLogicalFrameServer() override;
    S_TLogicalFrameServer(const S_TLogicalFrameServer&) = delete;
    S_TLogicalFrameServer& operator=(const S_TLogicalFrameServer&) = delete;

    quint32 GetSize() const override;
    QString ToString() const override;
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    // Refused (kFieldFailed, error line) when the frame cannot be written at its size.
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    // Takes ownership; the previous frame is destroyed.
    void SetFrame(C_TFrame* frame);

    C_TFrame* m_frame = nullptr;  // owned
};
