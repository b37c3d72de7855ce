/*
 * Wraps a whole frame of messages as the body of one message, behind a u32 length. Writing
 * serialises the owned frame and checks it against the size GetSize announced. Reading rebuilds
 * the frame, which can lead back into ChildFromByte when that frame holds another envelope; a
 * per-thread counter bounds this recursion.
 */
#include "s_tlogicalframeserver.h"

#include "c_tframe.h"
#include "tlog.h"
#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(87, S_TLogicalFrameServer);

namespace {
constexpr quint32 kEmptyFrameBodySize = 4;  // the array's u32 length

// Envelopes being read on this thread, one per level of nesting.
thread_local int t_nesting = 0;

// Holds one level for the length of a scope, so the counter comes back down however the scope is
// left.
struct NestingLevel
{
    NestingLevel() { ++t_nesting; }
    ~NestingLevel() { --t_nesting; }
};
}  // namespace

S_TLogicalFrameServer::S_TLogicalFrameServer() : S_TMessage(kType)
{
    m_size = kHeaderSize + kEmptyFrameBodySize;
}

S_TLogicalFrameServer::~S_TLogicalFrameServer()
{
    delete m_frame;
}

void S_TLogicalFrameServer::SetFrame(C_TFrame* frame)
{
    // Without this test, setting the frame already held would delete it and then keep the dangling
    // pointer.
    if (frame == m_frame) return;
    delete m_frame;
    m_frame = frame;
}

quint32 S_TLogicalFrameServer::GetSize() const
{
    // Measured afresh on each call: 20 + 4 = 24 without a frame, 124 with one of 100 bytes.
    const quint64 size = quint64(kHeaderSize + kEmptyFrameBodySize) + (m_frame ? m_frame->GetSerializedSize() : 0);
    return quint32(qMin<quint64>(size, 0xFFFFFFFFu));
}

QString S_TLogicalFrameServer::ToString() const
{
    return QStringLiteral("LOGICAL_FRAME_SERVER frameID 0x")
           + (m_frame ? QString::number(m_frame->m_frameID, 16) : QStringLiteral("?"));
}

int S_TLogicalFrameServer::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    QByteArray bytes;
    r.BigBuffer(bytes);
    if (r.Failed()) return kFieldFailed;
    // A zero length means no frame was sent; one already held stays.
    if (bytes.isEmpty()) return r.Result();
    // Dropped before the depth test and the parsing, so that a failure in either leaves no stale
    // frame behind.
    SetFrame(nullptr);
    // With a limit of 4, envelopes entered at counts 0 to 3 are parsed; a fifth finds 4 and skips
    // its frame, yet returns a good offset so that the message itself is still accepted.
    if (t_nesting >= kMaxNesting) {
        TLOG_ERROR(QStringLiteral("S_TLogicalFrameServer::ChildFromByte() logical frames nested deeper than ")
                   + QString::number(kMaxNesting) + QStringLiteral(": frame of ") + QString::number(bytes.size())
                   + QStringLiteral(" bytes dropped"));
        return r.Result();
    }
    NestingLevel level;
    C_TFrame* frame = new C_TFrame(0);
    if (frame->Deserialize(bytes))
        m_frame = frame;
    else
        delete frame;
    return r.Result();
}

int S_TLogicalFrameServer::ChildToByte(QByteArray& buffer) const
{
    QByteArray bytes;
    if (m_frame) {
        bytes = m_frame->Serialize();
        // An empty result counts as a failed write, and another length would contradict the size
        // the envelope was given.
        if (bytes.isEmpty() || quint32(bytes.size()) != m_frame->GetSerializedSize()) {
            TLOG_ERROR(QStringLiteral("S_TLogicalFrameServer::ChildToByte() frame ") + QString::number(m_frame->m_frameID)
                       + QStringLiteral(" not written at its size ") + QString::number(m_frame->GetSerializedSize()));
            return kFieldFailed;
        }
    }
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.BigBuffer(bytes);
    return w.Result();
}

void S_TLogicalFrameServer::CopyTo(S_TMessage* other) const
{
    S_TLogicalFrameServer* target = dynamic_cast<S_TLogicalFrameServer*>(other);
    if (!target || target == this) return;
    // SetFrame destroys the target's old frame, so a source without a frame empties the target.
    target->SetFrame(m_frame ? m_frame->Clone() : nullptr);
}
