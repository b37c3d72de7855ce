// Resource and texture messages: bodies byte by byte, round trips through the body codecs
// and the frame, the arrays in front of trailing fields, and split textures at the edge of
// the body.
#include "s_taskresourcedata.h"
#include "s_tasktexture.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_treceivetexture.h"
#include "s_tresourcedata.h"
#include "s_tsplittedtexturebuffer.h"
#include "s_ttexturebuffer.h"
#include "s_tupdatetransfertresourcestatus.h"
#include "testsupport.h"
#include "tmessagefamilies.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>

using namespace FrameTesting;

namespace {

// Takes its arguments in the order a part has in the body: u8 format, u16 index, then the data
// behind its own u32 length. An empty part therefore still takes seven bytes.
S_TSplittedTextureBuffer::S_TPart Part(quint8 format, quint16 index, const QByteArray& data)
{
    S_TSplittedTextureBuffer::S_TPart part;
    part.m_format = format;
    part.m_index = index;
    part.m_data = data;
    return part;
}

// Each row gives a label, the message code, its log name, the size of the whole frame, whether the
// body has a fixed size, a builder and, for short bodies, the expected body in hex. The size is
// the body plus a 20 byte header, so a message holding only a u32 id gives 24. Numbers in the hex
// are little endian.
std::vector<Case> ResourceCases()
{
    std::vector<Case> cases;
    // 20 header + 4 length + 1000 data + 4 id + 1 flag = 1029. Rows with a long pattern leave out
    // the hex and rest on the size and the round trip.
    cases.push_back({"texture buffer", 154, "TEXTURE_BUFFER", 1029, false, Make<S_TTextureBuffer>([](S_TTextureBuffer& m) {
                         m.m_buff = Pattern(1000, 1);
                         m.m_resID = 12;
                     })});
    cases.push_back({"texture buffer small", 154, "TEXTURE_BUFFER", 32, false,
                     Make<S_TTextureBuffer>([](S_TTextureBuffer& m) {
                         m.m_buff = Hex("aabbcc");
                         m.m_resID = 0xFFFFFFFFu;
                         m.m_fullRes = true;
                     }),
                     "03000000aabbcc" "ffffffff" "01"});
    // An empty array still writes its u32 length of zero, so 29 is the smallest frame of this code
    // and also its size at creation.
    cases.push_back({"texture buffer empty", 154, "TEXTURE_BUFFER", 29, false,
                     Make<S_TTextureBuffer>([](S_TTextureBuffer& m) { m.m_resID = 1; }), "00000000" "01000000" "00"});
    cases.push_back({"ask texture", 155, "ASK_TEXTURE", 25, true, Make<S_TAskTexture>([](S_TAskTexture& m) {
                         // Four different bytes make the byte order visible: 0x01020304 has to
                         // come out as 04030201.
                         m.m_resID = 0x01020304;
                         m.m_fullRes = true;
                     }),
                     "04030201" "01"});
    cases.push_back({"receive texture", 156, "RECEIVE_TEXTURE", 24, true,
                     Make<S_TReceiveTexture>([](S_TReceiveTexture& m) { m.m_resID = 0xFFFFFFFFu; }), "ffffffff"});
    cases.push_back({"splitted none", 157, "SPLITTED_TEXTURE_BUFFER", 32, false,
                     Make<S_TSplittedTextureBuffer>([](S_TSplittedTextureBuffer& m) {
                         // 640 is 0x0280 and is written as 8002, 480 is 0x01e0 and becomes e001.
                         // The closing 0000 is the u16 part count, present even without parts: 20
                         // + 4 + 2 + 2 + 2 + 2 = 32.
                         m.m_resID = 12;
                         m.m_width = 640;
                         m.m_height = 480;
                         m.m_splitSize = 64;
                     }),
                     "0c000000" "8002" "e001" "4000" "0000"});
    cases.push_back({"splitted two parts", 157, "SPLITTED_TEXTURE_BUFFER", 346, false,
                     Make<S_TSplittedTextureBuffer>([](S_TSplittedTextureBuffer& m) {
                         m.m_resID = 12;
                         m.m_width = 0xFFFF;
                         m.m_height = 1;
                         m.m_splitSize = 64;
                         // The 32 bytes of a frame without parts grow by 7 + 100 and 7 + 200,
                         // which gives 346. Width and the second index sit at the top of the u16
                         // range.
                         m.m_parts = {Part(1, 0, Pattern(100, 2)), Part(2, 0xFFFF, Pattern(200, 3))};
                     })});
    // The sum in the size column is the frame without parts, then 7 + 2 bytes for the first part
    // and 7 for the empty one.
    cases.push_back({"splitted exact", 157, "SPLITTED_TEXTURE_BUFFER", 32 + 9 + 7, false,
                     Make<S_TSplittedTextureBuffer>([](S_TSplittedTextureBuffer& m) {
                         m.m_resID = 1;
                         // Format, index and data differ between the two parts, so swapped parts
                         // or fields would show in the hex. Index 0x0102 is written as 0201.
                         m.m_parts = {Part(2, 0x0102, Hex("a1a2")), Part(1, 3, QByteArray())};
                     }),
                     "01000000" "0000" "0000" "0000" "0200" "02" "0201" "02000000a1a2" "01" "0300" "00000000"});
    cases.push_back({"new resource data", 160, "NEW_RESOURCE_DATA", 47, false,
                     Make<S_TNewResourceData>([](S_TNewResourceData& m) {
                         m.m_resID = 12;
                         m.m_dataSize = 1024;
                         m.m_type = 1;
                         // The digest is an array with a u16 length in front, hence 1000 for its
                         // 16 bytes. A change of that prefix to the u32 form would add two bytes
                         // to the 47.
                         m.m_md5 = Hex("000102030405060708090a0b0c0d0e0f");
                     }),
                     "0c000000" "00040000" "01" "1000" "000102030405060708090a0b0c0d0e0f"});
    // Without a digest only its zero length remains: 20 + 4 + 4 + 1 + 2 = 31. Id and data size
    // take the largest u32 to show that neither is cut or treated as signed.
    cases.push_back({"new resource data no digest", 160, "NEW_RESOURCE_DATA", 31, false,
                     Make<S_TNewResourceData>([](S_TNewResourceData& m) {
                         m.m_resID = 0xFFFFFFFFu;
                         m.m_dataSize = 0xFFFFFFFFu;
                     })});
    cases.push_back({"ask resource data", 161, "ASK_RESOURCE_DATA", 24, true,
                     Make<S_TAskResourceData>([](S_TAskResourceData& m) { m.m_resID = 12; }), "0c000000"});
    cases.push_back({"delete resource data", 162, "DELETE_RESOURCE_DATA", 25, true,
                     Make<S_TDeleteResourceData>([](S_TDeleteResourceData& m) {
                         m.m_resID = 12;
                         m.m_cause = 1;
                     }),
                     "0c000000" "01"});
    // The array length is a u16 here, so the sum is 20 + 2 + 1400 + 4 + 4 = 1430. The texture
    // buffer above spends four bytes on its length.
    cases.push_back({"resource data", 163, "RESOURCE_DATA", 1430, false, Make<S_TResourceData>([](S_TResourceData& m) {
                         m.m_buff = Pattern(1400, 4);
                         m.m_resID = 12;
                         m.m_packetIndex = 0xFFFFFFFFu;
                     })});
    cases.push_back({"resource data small", 163, "RESOURCE_DATA", 33, false,
                     Make<S_TResourceData>([](S_TResourceData& m) {
                         m.m_buff = Hex("0102" "03");
                         m.m_resID = 7;
                         m.m_packetIndex = 2;
                     }),
                     "0300010203" "07000000" "02000000"});
    cases.push_back({"ask upload resource data", 164, "ASK_UPLOAD_RESOURCE_DATA_PART", 32, true,
                     Make<S_TAskUploadResourceData>([](S_TAskUploadResourceData& m) {
                         m.m_resID = 12;
                         // The largest u32 stands between two small values, so an offset written
                         // too narrow would shift the packet count behind it.
                         m.m_offset = 0xFFFFFFFFu;
                         m.m_nbPacket = 5;
                     }),
                     "0c000000" "ffffffff" "05000000"});
    cases.push_back({"update transfert status", 165, "UPDATE_TRANSFERT_RESOURCE_STATUS", 25, true,
                     Make<S_TUpdateTransfertResourceStatus>([](S_TUpdateTransfertResourceStatus& m) {
                         m.m_resID = 12;
                         m.m_status = 2;
                     }),
                     "0c000000" "02"});
    return cases;
}
}  // namespace

// Hands the table, which is local to this file, to the family tests. They require at least one
// case for each of the codes 154 to 157 and 160 to 165, so removing the last row of a code fails
// there, not here.
std::vector<Case> MessageFamilies::Resource()
{
    return ResourceCases();
}

TEST(ResourceMessages, CreationDefaults)
{
    struct Default { quint16 code; quint32 size; };
    // Sizes of freshly created messages, with arrays counted as empty. For 163 that is 20 + 2 + 4
    // + 4 = 30, the u16 length being present even without data.
    const Default defaults[] = {{154, 29}, {155, 25}, {156, 24}, {157, 32}, {160, 31},
                                {161, 24}, {162, 25}, {163, 30}, {164, 32}, {165, 25}};
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.code);
        Message message(S_TMessage::CreateMessage(d.code));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetType(), d.code);
        EXPECT_EQ(message->GetSize(), d.size);
        EXPECT_EQ(message->m_cipher, C_TAESCipher::GetDefault());
    }
    // These are the codes marked as fixed size in the case table. The other four carry an array or
    // a part list, so their size depends on content and they are left out.
    for (quint16 code : {155, 156, 161, 162, 164, 165}) {
        Message message(S_TMessage::CreateMessage(code));
        EXPECT_EQ(message->m_size, message->GetSize()) << "fixed bodies carry their size from creation on";
    }
    // Five zero bytes: a u32 id followed by one byte, which shows that both members start at zero
    // and not with leftover memory.
    EXPECT_EQ(Body(S_TAskTexture()).toHex(), QByteArray("0000000000"));
    EXPECT_EQ(Body(S_TUpdateTransfertResourceStatus()).toHex(), QByteArray("0000000000"));

    // The factory's TEXTURE_BUFFER reads a u32 length, its RESOURCE_DATA a u16 one.
    Message texture(S_TMessage::CreateMessage(154));
    EXPECT_TRUE(dynamic_cast<S_TBuffMessage*>(texture.get())->m_longForm);
    Message resource(S_TMessage::CreateMessage(163));
    EXPECT_FALSE(dynamic_cast<S_TBuffMessage*>(resource.get())->m_longForm);
    int result = 0;
    // The result counts the header as well as the body: 20 + 4 + 2 + 4 + 1 = 31. With a u16 length
    // the id would be read from the wrong place.
    Message read = ReadBody(154, Hex("02000000" "abcd" "0c000000" "00"), &result);
    EXPECT_EQ(result, 31);
    EXPECT_EQ(dynamic_cast<S_TTextureBuffer*>(read.get())->m_buff, Hex("abcd"));
    EXPECT_EQ(dynamic_cast<S_TTextureBuffer*>(read.get())->m_resID, 12u);
    // The same data behind a u16 length: 20 + 2 + 2 + 4 + 4 = 32.
    read = ReadBody(163, Hex("0200" "abcd" "0c000000" "03000000"), &result);
    EXPECT_EQ(result, 32);
    EXPECT_EQ(dynamic_cast<S_TResourceData*>(read.get())->m_buff, Hex("abcd"));
    EXPECT_EQ(dynamic_cast<S_TResourceData*>(read.get())->m_packetIndex, 3u);
}

TEST(ResourceMessages, LogTexts)
{
    // Members that are not set below keep their defaults, and the expected texts rely on it:
    // m_fullRes and the upload's m_offset both print as 0.
    S_TTextureBuffer texture;
    texture.m_resID = 12;
    texture.m_buff = Pattern(10, 0);
    S_TAskTexture ask;
    ask.m_resID = 12;
    S_TReceiveTexture received;
    received.m_resID = 12;
    S_TSplittedTextureBuffer splitted;
    splitted.m_resID = 12;
    splitted.m_width = 640;
    splitted.m_height = 480;
    splitted.m_splitSize = 64;
    splitted.m_parts = {Part(1, 0, Pattern(3, 0)), Part(2, 1, Pattern(4, 0))};
    S_TNewResourceData announced;
    announced.m_resID = 12;
    announced.m_type = 1;
    announced.m_dataSize = 1024;
    announced.m_md5 = Hex("000102030405060708090a0b0c0d0e0f");
    S_TAskResourceData askData;
    askData.m_resID = 12;
    S_TDeleteResourceData deleted;
    deleted.m_resID = 12;
    deleted.m_cause = 1;
    S_TResourceData packet;
    packet.m_resID = 12;
    packet.m_buff = Pattern(1400, 0);
    S_TAskUploadResourceData upload;
    upload.m_resID = 12;
    upload.m_nbPacket = 5;
    S_TUpdateTransfertResourceStatus status;
    status.m_resID = 12;
    status.m_status = 2;

    // The texts are compared whole, spaces included, so any change to a ToString() has to be
    // repeated here. Picture data is not printed: a splitted texture shows only its number of
    // parts, a resource packet only the size of its buffer.
    const struct {
        const S_TMessage* message;
        const char* text;
    } texts[] = {
        {&texture, "TEXTURE_BUFFER m_resID(12) m_fullRes(0) "},
        {&ask, "ASK_TEXTURE m_resID(12) m_fullRes(0) "},
        {&received, "RECEIVE_TEXTURE m_resID(12) "},
        {&splitted, "SPLITTED_TEXTURE_BUFFER m_resID(12 width : 640 height : 480 splitSize : 64 count : 2"},
        {&announced, "NEW_RESOURCE_DATA m_resID(12 m_type(1) m_dataSize(1024) m_md5(000102030405060708090a0b0c0d0e0f) "},
        {&askData, "ASK_RESOURCE_DATA m_resID(12) "},
        {&deleted, "DELETE_RESOURCE_DATA m_resID(12 m_cause(1) "},
        {&packet, "RESOURCE_DATA m_resID(12) BUFF_MESSAGE m_buff(size=1400) "},
        {&upload, "ASK_UPLOAD_RESOURCE_DATA_PART m_resID(12 m_offset(0 m_nbPacket(5) "},
        {&status, "UPDATE_TRANSFERT_RESOURCE_STATUS m_resID(12)  m_status(2) "},
    };
    for (const auto& t : texts) EXPECT_EQ(t.message->ToString(), QString::fromLatin1(t.text));
    // Set only after the loop, because the table points at these same objects and expects the flag
    // as 0.
    texture.m_fullRes = true;
    ask.m_fullRes = true;
    EXPECT_EQ(texture.ToString(), QStringLiteral("TEXTURE_BUFFER m_resID(12) m_fullRes(1) "));
    EXPECT_EQ(ask.ToString(), QStringLiteral("ASK_TEXTURE m_resID(12) m_fullRes(1) "));
}

TEST(ResourceMessages, ImpossibleArrayLengthsReadOnlyTheLengthField)
{
    // A long array whose length runs past the body stays empty; the fields behind it are
    // read right after the length field.
    int result = 0;
    // All nine body bytes are used as length, id and flag, so the result is 20 + 9 = 29, the same
    // as for an empty array.
    Message read = ReadBody(154, Hex("ffffffff" "0c000000" "01"), &result);
    EXPECT_EQ(result, 29);
    auto* texture = dynamic_cast<S_TTextureBuffer*>(read.get());
    EXPECT_TRUE(texture->m_buff.isEmpty());
    EXPECT_EQ(texture->m_resID, 12u);
    EXPECT_TRUE(texture->m_fullRes);

    // The closest miss: the length claims nine bytes while eight follow. The array stays empty and
    // those eight are read as id and packet index.
    read = ReadBody(163, Hex("0900" "0c000000" "03000000"), &result);
    EXPECT_EQ(result, 30);
    EXPECT_TRUE(dynamic_cast<S_TResourceData*>(read.get())->m_buff.isEmpty());
    EXPECT_EQ(dynamic_cast<S_TResourceData*>(read.get())->m_resID, 12u);

    // The digest of NEW_RESOURCE_DATA likewise.
    read = ReadBody(160, Hex("0c000000" "00040000" "01" "2000" "0001020304"), &result);
    EXPECT_EQ(result, 31);
    EXPECT_TRUE(dynamic_cast<S_TNewResourceData*>(read.get())->m_md5.isEmpty());
}

TEST(ResourceMessages, SplittedTextureAtTheEdgeOfTheBody)
{
    // Id, width, height and split size, ten bytes in all. Each read below adds its own part count
    // and parts.
    const QByteArray head = Hex("0c000000" "8002" "e001" "4000");
    int result = 0;

    // A part whose long array runs past the end keeps an empty array; the read goes on.
    Message read = ReadBody(157, head + Hex("0100" "02" "0500" "ff000000" "abcd"), &result);
    ASSERT_TRUE(read);
    auto* splitted = dynamic_cast<S_TSplittedTextureBuffer*>(read.get());
    // Header, then ten bytes of fixed fields with the two byte count, then the seven fixed bytes
    // of the part. The length 0xff exceeds the two bytes left, so abcd is not counted.
    EXPECT_EQ(result, 20 + 12 + 7);
    ASSERT_EQ(splitted->m_parts.size(), 1);
    EXPECT_EQ(splitted->m_parts[0].m_format, 2);
    EXPECT_EQ(splitted->m_parts[0].m_index, 5);
    EXPECT_TRUE(splitted->m_parts[0].m_data.isEmpty());

    // More parts announced than there are: the missing part's fixed fields fail the read,
    // and the count reserves nothing.
    read = ReadBody(157, head + Hex("0200" "01" "0100" "01000000" "aa"), &result);
    EXPECT_EQ(result, kFieldFailed);
    // 65535 parts are announced and none follows.
    read = ReadBody(157, head + Hex("ffff"), &result);
    EXPECT_EQ(result, kFieldFailed);
    EXPECT_TRUE(dynamic_cast<S_TSplittedTextureBuffer*>(read.get())->m_parts.isEmpty());

    // Drops the lines logged so far, so that the check at the end sees only what this read
    // reports.
    TestSupport::TakeLogLines();
    QByteArray frame = RawFrame(157, head + Hex("0300"));
    S_TMessage* out = nullptr;
    // The same failure seen through the whole frame: the caller gets 3 and no message, and the log
    // names the code.
    EXPECT_EQ(S_TMessage::ReadFromByte(frame, out, nullptr), 3);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 157")));
}

TEST(ResourceMessages, CopiesAreDeep)
{
    S_TSplittedTextureBuffer source;
    source.m_resID = 3;
    source.m_parts = {Part(1, 2, Pattern(50, 1))};
    Message clone(S_TMessage::Clone(&source));
    auto* copy = dynamic_cast<S_TSplittedTextureBuffer*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // QByteArray shares its data until one side writes. Writing through the source must detach it
    // and leave the clone with the old bytes; a clone that shared the part itself would change
    // too.
    source.m_parts[0].m_data[0] = 'X';
    EXPECT_EQ(copy->m_parts[0].m_data, Pattern(50, 1));
    EXPECT_EQ(Fields(*copy).size(), 5);

    S_TTextureBuffer texture;
    texture.m_buff = Pattern(20, 2);
    texture.m_resID = 9;
    Message textureClone(S_TMessage::Clone(&texture));
    // Compared both as fields and as frame bytes, so a member lost in cloning shows up whether it
    // is missing from the field list or from the written frame.
    EXPECT_EQ(Fields(*textureClone), Fields(texture));
    EXPECT_EQ(S_TMessage::ToByte(textureClone.get()), S_TMessage::ToByte(&texture));
}
