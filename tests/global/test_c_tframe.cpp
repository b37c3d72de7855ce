// Logical frames: the C_TFrame list and its LOGICAL_FRAME_SERVER envelope, their byte form,
// copies, the inner frames' plain layout, damaged and truncated frames, and the bound on
// envelopes nested inside envelopes.
#include "c_taescipher.h"
#include "c_tframe.h"
#include "s_tdispatchmessage.h"
#include "s_tlogicalframeack.h"
#include "s_tlogicalframeserver.h"
#include "s_tretupdateitem.h"
#include "s_taskupdateitem.h"
#include "c_tsmallstack.h"
#include "testsupport.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>

using namespace FrameTesting;

namespace {

// Builds the 16 bytes that open a frame: a 4-byte id, an 8-byte value and a 4-byte message count,
// little-endian. The count is written as given, so a test can announce more messages than follow.
QByteArray FrameHeader(quint32 id, quint64 value, quint32 count)
{
    return Le32(id) + Le64(value) + Le32(count);
}

// The three messages of a typical frame: an update, a chat line and an acknowledgement.
C_TFrame* TypicalFrame(quint32 id, int updateBytes = 10)
{
    // The caller owns the returned frame and either keeps it in a unique_ptr or hands it to an
    // envelope through SetFrame().
    C_TFrame* frame = new C_TFrame(id);
    frame->m_frameValue = 0x1122334455667788ull;
    auto* update = new S_TRetUpdateItem();
    // The payload length sets where the later messages start. The update takes 26 + updateBytes +
    // 2 bytes, so with the default 10 the chat line begins at 16 + 38 = 54.
    update->m_buff = QByteArray(updateBytes, 'u');
    update->m_itemID = 3355443;
    update->m_senderId = 0xab;
    auto* dispatch = new S_TDispatchMessage();
    dispatch->m_buff = "hi";
    dispatch->m_messageID = 1;
    dispatch->m_zone = 3;
    auto* ack = new S_TLogicalFrameAck();
    ack->logical_frame_id = 6;
    // The tests rely on this order: they read the update at index 0, the chat line at index 1 and
    // the acknowledgement at index 2, and they compute byte offsets from it.
    frame->m_messages = {update, dispatch, ack};
    return frame;
}

// Plain frames of the messages, compared one by one (same selector, same bytes). Clones
// take the keyless context, whatever context the messages were given.
void ExpectSameMessages(const C_TFrame& actual, const C_TFrame& expected)
{
    // The sizes must agree before the loop indexes both lists. A failed ASSERT here leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(actual.m_messages.size(), expected.m_messages.size());
    for (int i = 0; i < actual.m_messages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual.m_messages[i]->GetType(), expected.m_messages[i]->GetType());
        // The comparison goes through ToByte(), whose output depends on the message's cipher
        // context. A keyed message and a plain one with equal fields would otherwise give
        // different bytes.
        Message a(S_TMessage::Clone(actual.m_messages[i]));
        Message e(S_TMessage::Clone(expected.m_messages[i]));
        EXPECT_EQ(S_TMessage::ToByte(a.get()), S_TMessage::ToByte(e.get()));
    }
}
}  // namespace

TEST(C_TFrame, EmptyFrameIsSixteenBytes)
{
    C_TFrame frame(0x01020304);
    frame.m_frameValue = 0x1122334455667788ull;
    const QByteArray bytes = frame.Serialize();
    // The id 0x01020304 comes out as 04 03 02 01 and the value is reversed the same way. The last
    // four bytes are the message count, zero here.
    EXPECT_EQ(bytes, Hex("04030201 8877665544332211 00000000"));
    EXPECT_EQ(frame.GetSerializedSize(), 16u);

    C_TFrame back;
    EXPECT_EQ(back.m_frameID, 0u);
    EXPECT_TRUE(back.Deserialize(bytes));
    EXPECT_EQ(back.m_frameID, 0x01020304u);
    EXPECT_EQ(back.m_frameValue, 0x1122334455667788ull);
    EXPECT_TRUE(back.m_messages.isEmpty());
}

TEST(C_TFrame, MessagesReadBackInOrder)
{
    std::unique_ptr<C_TFrame> frame(TypicalFrame(7));
    const QByteArray bytes = frame->Serialize();
    // The announced size and the bytes written have to match, because the envelope computes its
    // own size from GetSerializedSize() before the frame is written.
    EXPECT_EQ(quint32(bytes.size()), frame->GetSerializedSize());
    // Each message adds its own size plus a 2-byte end marker. Here that is 16 + 38 + 30 + 26 =
    // 110 bytes.
    EXPECT_EQ(bytes.size(), 16 + (26 + 10 + 2) + (26 + 2 + 2) + (24 + 2));
    // The count sits behind the 4-byte id and the 8-byte value, hence offset 12.
    EXPECT_EQ(GetU32(bytes, 12), 3u);

    C_TFrame back;
    ASSERT_TRUE(back.Deserialize(bytes));
    EXPECT_EQ(back.m_frameID, 7u);
    EXPECT_EQ(back.m_frameValue, frame->m_frameValue);
    ExpectSameMessages(back, *frame);
    auto* dispatch = dynamic_cast<S_TDispatchMessage*>(back.m_messages[1]);
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(dispatch->m_buff, QByteArray("hi"));
    EXPECT_EQ(dispatch->m_zone, 3);
    // The sender id is not part of the update's body, which holds only the array and the item id,
    // so this shows that the message header survives inside a frame as well.
    EXPECT_EQ(back.m_messages[0]->m_senderId, 0xabu);

    // Reading again replaces what the frame held.
    C_TFrame other;
    ASSERT_TRUE(back.Deserialize(other.Serialize()));
    EXPECT_TRUE(back.m_messages.isEmpty());
    EXPECT_EQ(back.m_frameID, 0u);
}

TEST(C_TFrame, CloneCopiesEveryMessage)
{
    std::unique_ptr<C_TFrame> frame(TypicalFrame(9));
    std::unique_ptr<C_TFrame> copy(frame->Clone());
    EXPECT_EQ(copy->m_frameID, 9u);
    EXPECT_EQ(copy->m_frameValue, frame->m_frameValue);
    ASSERT_EQ(copy->m_messages.size(), 3);
    // Different pointers show a deep copy. If the two frames shared messages, deleting one frame
    // would leave the other with dangling pointers.
    for (int i = 0; i < 3; ++i) EXPECT_NE(copy->m_messages[i], frame->m_messages[i]);
    ExpectSameMessages(*copy, *frame);
    EXPECT_EQ(copy->Serialize(), frame->Serialize());
    // The copy is destroyed first and the source is used afterwards, so a message shared between
    // the two would show up here.
    copy.reset();
    EXPECT_EQ(frame->m_messages.size(), 3);
    EXPECT_FALSE(frame->Serialize().isEmpty());
}

TEST(C_TFrame, InnerFramesAreNeverEncrypted)
{
    // The messages only point to this cipher. It is declared before the frame and the envelope and
    // so is destroyed after them.
    C_TAESCipher keyed;
    keyed.SetKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    // Without a loaded key the checks below would prove nothing, since the messages would be
    // written plain anyway. The 32 hex digits must give 16 bytes.
    ASSERT_EQ(keyed.GetKeyLength(), 16);

    // An inner message that was given a connection's context is still written plain.
    std::unique_ptr<C_TFrame> frame(TypicalFrame(7));
    frame->m_messages[0]->m_cipher = &keyed;
    const QByteArray bytes = frame->Serialize();
    // A size mismatch would reveal an encrypted inner message, because the AES step fills up to
    // whole 16-byte blocks while GetSerializedSize() counts plain bytes.
    EXPECT_EQ(quint32(bytes.size()), frame->GetSerializedSize());
    EXPECT_EQ(frame->m_messages[0]->m_cipher, &keyed) << "the context is given back";
    // The update is the first message, so it starts right after the 16-byte frame header and runs
    // for 26 + 10 + 2 = 38 bytes. Plain() undoes the scrambling so that the fields can be read.
    const QByteArray inner = Plain(bytes.mid(16, 38));
    EXPECT_EQ(GetU32(inner, 0), 38u);
    EXPECT_EQ(GetU16(inner, 6), 113);
    // The body starts at offset 20 with a 2-byte length, 0a00 for ten, and the ten bytes. The item
    // id fills offsets 32 to 35, which puts the end marker at 36.
    EXPECT_EQ(inner.mid(20, 12), Hex("0a00") + QByteArray(10, 'u'));
    EXPECT_EQ(GetU16(inner, 36), TDeployment::kEndMarker);

    // The envelope takes the AES step on a keyed connection; the frames inside it do not.
    S_TLogicalFrameServer lfs;
    // The envelope takes over the frame here and the unique_ptr is empty afterwards, so the rest
    // of the test reaches the frame through lfs.m_frame.
    lfs.SetFrame(frame.release());
    lfs.m_cipher = &keyed;
    const QByteArray wire = S_TMessage::ToByte(&lfs);
    ASSERT_FALSE(wire.isEmpty());
    // Everything behind the first 12 bytes has to be whole AES blocks. The plain form would be 24
    // + 110 + 2 = 136 bytes, leaving 124 behind those 12, which is not a multiple of 16.
    EXPECT_EQ((wire.size() - 12) % 16, 0);
    EXPECT_NE(wire.size(), int(lfs.GetSize()) + 2);
    // Read() takes the bytes it has read out of its buffer, so it works on a copy.
    QByteArray buffer = wire;
    ReadOutcome read = Read(buffer, &keyed);
    ASSERT_EQ(read.result, 0);
    auto* back = dynamic_cast<S_TLogicalFrameServer*>(read.message.get());
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->m_frame, nullptr);
    ExpectSameMessages(*back->m_frame, *lfs.m_frame);
    // Messages read from inside the envelope carry the default context, not the connection's key,
    // which matches the plain form they were written in.
    for (S_TMessage* m : back->m_frame->m_messages) EXPECT_EQ(m->m_cipher, C_TAESCipher::GetDefault());
}

TEST(C_TFrame, CountBeyondTheFramesFailsTheRead)
{
    std::unique_ptr<C_TFrame> frame(TypicalFrame(7));
    // takeLast() removes the message from the list without deleting it, so the test has to delete
    // it. The frame then writes a count of 2 over 16 + 38 + 30 = 84 bytes.
    delete frame->m_messages.takeLast();
    QByteArray bytes = frame->Serialize();
    // Only the count is raised to 3; no third message follows it.
    PutU32(bytes, 12, 3);

    // Taking the log lines empties the log, so the check below sees only what this read reports.
    TestSupport::TakeLogLines();
    C_TFrame back;
    EXPECT_FALSE(back.Deserialize(bytes));
    // The index in the log line counts from zero: messages 0 and 1 were read, and message 2 is the
    // missing one.
    EXPECT_EQ(back.m_messages.size(), 2) << "the messages read so far stay";
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), QStringLiteral("C_TFrame::Deserialize() frame 7: message 2 of 3 not read")));

    // In its envelope, the frame is dropped whole.
    S_TRawBody raw(87, Le32(quint32(bytes.size())) + bytes);
    QByteArray buffer = S_TMessage::ToByte(&raw);
    ReadOutcome read = Read(buffer);
    // The envelope itself is well formed, so the read succeeds. The failure inside shows only as a
    // null m_frame, which receivers have to check for.
    ASSERT_EQ(read.result, 0);
    auto* lfs = dynamic_cast<S_TLogicalFrameServer*>(read.message.get());
    ASSERT_NE(lfs, nullptr);
    EXPECT_EQ(lfs->m_frame, nullptr);
    EXPECT_EQ(lfs->ToString(), QStringLiteral("LOGICAL_FRAME_SERVER frameID 0x?"));

    // A huge count over no frame at all ends at once.
    EXPECT_FALSE(back.Deserialize(FrameHeader(1, 0, 0xFFFFFFFFu)));
    // The two messages kept from the earlier failed read are gone too: a new read drops the old
    // content even when it fails.
    EXPECT_TRUE(back.m_messages.isEmpty());
}

TEST(C_TFrame, DamagedOrShortBytesFailTheRead)
{
    C_TFrame back;
    TestSupport::TakeLogLines();
    EXPECT_FALSE(back.Deserialize(QByteArray()));
    // Four id bytes, eight value bytes and three of the four count bytes make 15, one short of a
    // header.
    EXPECT_FALSE(back.Deserialize(Hex("07000000 0000000000000000 000000")));
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("C_TFrame::Deserialize() header too short: 15")));

    std::unique_ptr<C_TFrame> frame(TypicalFrame(7));
    const QByteArray bytes = frame->Serialize();
    // Cut inside the last frame.
    EXPECT_FALSE(back.Deserialize(bytes.left(bytes.size() - 1)));
    // The acknowledgement starts at 84 and needs 26 bytes, but 25 are left. The two messages
    // before it are complete and stay in the frame.
    EXPECT_EQ(back.m_messages.size(), 2);
    // An inner type without a class.
    QByteArray unknown = bytes;
    // The type field can only be changed in the unscrambled form, so the first message is
    // unscrambled, patched at offset 6 and scrambled again into the same 38 bytes.
    QByteArray first = Plain(unknown.mid(16, 38));
    PutU16(first, 6, 58);
    unknown.replace(16, 38, Scrambled(first));
    TestSupport::TakeLogLines();
    EXPECT_FALSE(back.Deserialize(unknown));
    // Reading stops at the first message that cannot be created, so the two intact messages behind
    // it are not read either.
    EXPECT_TRUE(back.m_messages.isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TMessage::CreateMessageFromByte() Unknown ID : 58")));
    // An inner length field below the smallest frame.
    QByteArray shortLength = bytes;
    // A message needs at least 20 header bytes and a 2-byte end marker, 22 in all, so a length of
    // 21 cannot be valid. The length field is patched in place, without unscrambling.
    PutU32(shortLength, 16, 21);
    EXPECT_FALSE(back.Deserialize(shortLength));
}

TEST(C_TFrame, WrongEndMarkerInsideGivesDefaultFields)
{
    // An update of 84 bytes puts the chat line at offset 100.
    std::unique_ptr<C_TFrame> frame(TypicalFrame(7, 56));
    QByteArray bytes = frame->Serialize();
    const QByteArray dispatchFrame = Plain(bytes.mid(100, 30));
    ASSERT_EQ(GetU32(dispatchFrame, 0), 30u);
    // This 100 is the type code of the chat line, read at offset 6 of its header. It equals the
    // offset 100 in the buffer by value only.
    ASSERT_EQ(GetU16(dispatchFrame, 6), 100) << "the dispatch frame starts at 100";
    // The scrambler's prefix property: damaging the last byte damages the end marker only.
    bytes[100 + 29] = char(bytes[100 + 29] ^ 0x5A);
    // The remaining checks depend on the first 29 bytes still reading the same: the type and the
    // length must stay intact so that only the end marker is wrong.
    ASSERT_EQ(Plain(bytes.mid(100, 30)).left(29), dispatchFrame.left(29));

    TestSupport::TakeLogLines();
    // Read alone from offset 100, the damaged message still yields an object and not null; the bad
    // marker is only reported in the log.
    Message single(S_TMessage::CreateMessageFromByte(bytes, 100));
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TMessage::FromByte tail invalid.")));

    C_TFrame back;
    ASSERT_TRUE(back.Deserialize(bytes));
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TMessage::FromByte tail invalid.")));
    // A wrong end marker does not fail the frame, unlike a missing message or an unknown type: all
    // three entries are there.
    ASSERT_EQ(back.m_messages.size(), 3);
    auto* dispatch = dynamic_cast<S_TDispatchMessage*>(back.m_messages[1]);
    ASSERT_NE(dispatch, nullptr);
    // The received fields are not taken over. The object keeps its creation defaults: an empty
    // array, message id 0 and zone 255.
    EXPECT_TRUE(dispatch->m_buff.isEmpty());
    EXPECT_EQ(dispatch->m_messageID, 0);
    EXPECT_EQ(dispatch->m_zone, 255);
    // The reader went on by the received length, so the acknowledgement behind it reads.
    auto* ack = dynamic_cast<S_TLogicalFrameAck*>(back.m_messages[2]);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->logical_frame_id, 6u);
}

TEST(S_TLogicalFrameServer, SizesTextsAndRoundTrip)
{
    S_TLogicalFrameServer none;
    // The size is the 20-byte header plus the 4-byte frame length and leaves out the 2-byte end
    // marker, which only the written bytes include.
    EXPECT_EQ(none.GetSize(), 24u);
    EXPECT_EQ(none.ToString(), QStringLiteral("LOGICAL_FRAME_SERVER frameID 0x?"));
    QByteArray buffer = S_TMessage::ToByte(&none);
    EXPECT_EQ(Plain(buffer).mid(20, 4), Hex("00000000"));
    ReadOutcome read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(dynamic_cast<S_TLogicalFrameServer*>(read.message.get())->m_frame, nullptr);

    S_TLogicalFrameServer empty;
    empty.SetFrame(new C_TFrame(0xab));
    EXPECT_EQ(empty.GetSize(), 40u);
    EXPECT_EQ(empty.ToString(), QStringLiteral("LOGICAL_FRAME_SERVER frameID 0xab"));
    buffer = S_TMessage::ToByte(&empty);
    EXPECT_EQ(buffer.size(), 42);
    read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    auto* emptyBack = dynamic_cast<S_TLogicalFrameServer*>(read.message.get());
    // No frame and an empty frame are different on the wire. The first has length 0 and reads back
    // as null; the second has length 16 and reads back as a frame without messages.
    ASSERT_NE(emptyBack->m_frame, nullptr);
    EXPECT_EQ(emptyBack->m_frame->m_frameID, 0xabu);
    EXPECT_TRUE(emptyBack->m_frame->m_messages.isEmpty());

    S_TLogicalFrameServer full;
    full.SetFrame(TypicalFrame(7));
    EXPECT_EQ(full.ToString(), QStringLiteral("LOGICAL_FRAME_SERVER frameID 0x7"));
    // With the 110-byte frame this gives 24 + 110 = 134, and 136 bytes on the wire with the end
    // marker.
    EXPECT_EQ(full.GetSize(), 24 + full.m_frame->GetSerializedSize());
    const QByteArray wire = S_TMessage::ToByte(&full);
    EXPECT_EQ(wire.size(), int(full.GetSize()) + 2);
    buffer = wire;
    read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    auto* back = dynamic_cast<S_TLogicalFrameServer*>(read.message.get());
    ASSERT_NE(back->m_frame, nullptr);
    EXPECT_EQ(back->ToString(), QStringLiteral("LOGICAL_FRAME_SERVER frameID 0x7"));
    ExpectSameMessages(*back->m_frame, *full.m_frame);
    EXPECT_EQ(back->GetSize(), full.GetSize());

    // A clone owns a copy of the frame and writes the same bytes.
    Message clone(S_TMessage::Clone(&full));
    auto* lfsClone = dynamic_cast<S_TLogicalFrameServer*>(clone.get());
    ASSERT_NE(lfsClone, nullptr);
    ASSERT_NE(lfsClone->m_frame, nullptr);
    EXPECT_NE(lfsClone->m_frame, full.m_frame);
    EXPECT_EQ(S_TMessage::ToByte(clone.get()), wire);
    // The source is written again after its clone is gone, which would fail if both owned the same
    // frame.
    clone.reset();
    EXPECT_EQ(S_TMessage::ToByte(&full), wire);
    // back points into read.message, so read must not be assigned again before this clone is made.
    Message cloneOfRead(S_TMessage::Clone(back));
    EXPECT_EQ(S_TMessage::ToByte(cloneOfRead.get()), wire);
}

TEST(S_TLogicalFrameServer, RefusedInnerMessageRefusesTheEnvelope)
{
    S_TLogicalFrameServer lfs;
    C_TFrame* frame = TypicalFrame(7);
    auto* tooLong = new S_TAskUpdateItem();
    // The update's array length is a 2-byte field with 65535 as its largest value, so 65536 bytes
    // cannot be expressed and the message refuses to be written.
    tooLong->m_buff = QByteArray(65536, 'x');
    frame->m_messages.append(tooLong);
    lfs.SetFrame(frame);
    TestSupport::TakeLogLines();
    // Writing is all or nothing: the three good messages in front are not returned as a partial
    // frame. The envelope owns the frame by now, and this pointer only borrows it.
    EXPECT_TRUE(frame->Serialize().isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("C_TFrame::Serialize() message 112 not written, frame 7")));
    EXPECT_TRUE(S_TMessage::ToByte(&lfs).isEmpty());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), QStringLiteral("S_TLogicalFrameServer::ChildToByte() frame 7 not written")));
}

TEST(S_TLogicalFrameServer, NestingWithinTheBoundReadsWhole)
{
    // Envelopes four deep, built as objects: every level holds its frame.
    auto nest = [](int depth) {
        S_TLogicalFrameServer* outer = new S_TLogicalFrameServer();
        S_TLogicalFrameServer* level = outer;
        // Frame ids run from 1 at the outside to depth at the innermost level, so depthRead can
        // tell the levels apart. The innermost frame has no messages.
        for (int d = 1; d <= depth; ++d) {
            C_TFrame* frame = new C_TFrame(quint32(d));
            level->SetFrame(frame);
            if (d < depth) {
                auto* inner = new S_TLogicalFrameServer();
                frame->m_messages.append(inner);
                level = inner;
            }
        }
        // Deleting the outermost envelope has to release the whole chain, since each level is
        // owned by the one around it.
        return Message(outer);
    };
    // Counts the envelopes that hold a frame, following the first message of each, and checks that
    // the frame id equals the level. It ends at a missing frame or at one without messages.
    auto depthRead = [](S_TMessage* message) {
        int depth = 0;
        auto* level = dynamic_cast<S_TLogicalFrameServer*>(message);
        while (level && level->m_frame) {
            ++depth;
            EXPECT_EQ(level->m_frame->m_frameID, quint32(depth));
            level = level->m_frame->m_messages.isEmpty() ? nullptr
                                                          : dynamic_cast<S_TLogicalFrameServer*>(level->m_frame->m_messages[0]);
        }
        return depth;
    };

    Message four = nest(S_TLogicalFrameServer::kMaxNesting);
    QByteArray buffer = S_TMessage::ToByte(four.get());
    TestSupport::TakeLogLines();
    ReadOutcome read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(depthRead(read.message.get()), 4);
    EXPECT_EQ(CountErrors(TestSupport::TakeLogLines()), 0);

    Message five = nest(5);
    // Building and writing are not bounded. The limit applies on reading, where the fifth envelope
    // arrives without its frame and the count drops from 5 to 4.
    EXPECT_EQ(depthRead(five.get()), 5);
    buffer = S_TMessage::ToByte(five.get());
    read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(depthRead(read.message.get()), 4);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                QStringLiteral("S_TLogicalFrameServer::ChildFromByte() logical frames nested deeper than 4")));

    // The bound counts the nesting, not the envelopes read one after another.
    buffer = S_TMessage::ToByte(four.get()) + S_TMessage::ToByte(four.get());
    read = Read(buffer);
    // Result 1 means a message was read and bytes remain in the buffer; the last message gives 0.
    // The second envelope would lose levels if the nesting count were not brought back down after
    // the first.
    ASSERT_EQ(read.result, 1);
    EXPECT_EQ(depthRead(read.message.get()), 4);
    read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    EXPECT_EQ(depthRead(read.message.get()), 4);
}

TEST(S_TLogicalFrameServer, NestedEnvelopesPastASmallStackReadWithoutCrash)
{
    // Built from the inside out as bytes, each level a frame holding one envelope; more levels
    // than a reader that followed them all could enter on a small stack.
    constexpr int kLevels = C_TSmallStack::kDeepChain;
    // The innermost frame gets id kLevels + 1. Each wrapped level below uses its own number, and
    // level 1 adds only an envelope, so the outermost frame has id 2.
    QByteArray frame = FrameHeader(kLevels + 1, 0, 0);
    QByteArray wire;
    for (int level = kLevels; level >= 1; --level) {
        S_TRawBody envelope(87, Le32(quint32(frame.size())) + frame);
        wire = S_TMessage::ToByte(&envelope);
        ASSERT_FALSE(wire.isEmpty());
        if (level > 1) frame = FrameHeader(quint32(level), 0, 1) + wire;
    }
    // Each level costs 16 bytes of frame header and 26 of envelope with its end marker, 42 in all,
    // so the total lies between the two bounds.
    EXPECT_GT(wire.size(), 40 * kLevels);
    EXPECT_LT(wire.size(), 45 * kLevels);

    TestSupport::TakeLogLines();
    QByteArray buffer = wire;
    ReadOutcome read;
    // Only the read runs on the small stack. The buffer and the result are declared outside, so
    // they can be checked afterwards on the normal one.
    ASSERT_TRUE(C_TSmallStack::Run([&] { read = Read(buffer); }));
    ASSERT_EQ(read.result, 0);
    // The whole envelope is consumed although its deeper levels were not followed, so the next
    // message on a connection would start at the right byte.
    EXPECT_TRUE(buffer.isEmpty());
    auto* level = dynamic_cast<S_TLogicalFrameServer*>(read.message.get());
    for (int depth = 1; depth <= S_TLogicalFrameServer::kMaxNesting; ++depth) {
        ASSERT_NE(level, nullptr) << depth;
        ASSERT_NE(level->m_frame, nullptr) << depth;
        // The outermost frame carries id 2, so the frame at depth 1 has id 2 and the one at depth
        // 4 has id 5.
        EXPECT_EQ(level->m_frame->m_frameID, quint32(depth + 1));
        ASSERT_EQ(level->m_frame->m_messages.size(), 1);
        level = dynamic_cast<S_TLogicalFrameServer*>(level->m_frame->m_messages[0]);
    }
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_frame, nullptr) << "the levels beyond the bound hold no frame";
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                QStringLiteral("S_TLogicalFrameServer::ChildFromByte() logical frames nested deeper than 4")));
}
