// The factory: which codes make a message, of which class and log name, the defaults a
// new message starts with, and the instance counters under two threads.
#include "c_taescipher.h"
#include "tprotocol.h"  // the umbrella header, with every class the test names
#include "tdeployment.h"
#include "tinstancecounters.h"
#include "tprotocol_testing.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <typeinfo>

using namespace FrameTesting;

namespace {

// One row ties a wire code to the first word of its log text and to its class. Only the code is
// unique: S_TAskAddItem serves both 110 and 140, and ASK_UPDATE_ITEM is the log name of 112 and
// 122, so neither of the other columns can act as a key.
struct CodeEntry
{
    quint16 code;
    const char* name;       // the first word of the log text
    const char* className;  // the class the factory makes
};

// Codes must not repeat, because the factory test copies the rows into a map by code and a later
// row would replace an earlier one. A class may log differently per code: S_TAskRemoveItem gives
// REMOVE_ITEM for 114 and REMOVE_RES for 142.
const CodeEntry kTable[] = {
    {0, "EMPTY", "S_TEmpty"},
    {1, "PING", "S_TPing"},
    {2, "PONG", "S_TPong"},
    {3, "INFO", "S_TInfo"},
    {10, "CONTACT_LIST", "S_TContactList"},
    {11, "ADD_CONTACT", "S_TAddContact"},
    {12, "REMOVE_CONTACT", "S_TRemoveContact"},
    {13, "CONTACT_STATUS", "S_TContactStatus"},
    {14, "CHAT_MESSAGE", "S_TContactMessage"},
    {38, "SERVER_REMOVE_SESSION", "S_TServerRemoveSession"},
    {39, "SERVER_ASK_NEW_SESSION", "S_TServerAskNewSession"},
    {40, "SERVER_RET_NEW_SESSION", "S_TServerRetNewSession"},
    {41, "SERVER_ASK_SERVER_CONNECT", "S_TServerAskServerConnect"},
    {42, "SERVER_ASK_CONNECT", "S_TServerAskConnect"},
    {43, "SERVER_CONNECT", "S_TServerConnect"},
    {44, "SESSION_CONNECT", "S_TSessionConnect"},
    {57, "SESSION_UPDATE", "S_TSessionUpdateFromToken"},
    {59, "SESSION_ASK_DESCRIPTION", "S_TSessionAskDescription"},
    {60, "SESSION_DESCRIPTION", "S_TSessionDescription"},
    {62, "SESSION_CREATE", "S_TSessionCreate"},
    {63, "SESSION_ASK_DISCONNECT", "S_TSessionAskDisconnect"},
    {64, "SESSION_DISCONNECT", "S_TSessionDisconnect"},
    {65, "SESSION_ASK_DESTROY", "S_TSessionAskDestroy"},
    {66, "SESSION_DESTROY", "S_TSessionDestroy"},
    {67, "NEW_USER_DESCRIPTION", "S_TNewUserDescription"},
    {68, "USER_SELF_INFOS", "S_TUserInformations"},
    {69, "USER_RIGHTS", "S_TUserRights"},
    {70, "ALLOW_USER_ENTER", "S_TSessionAllowUser"},
    {71, "SOCKET_STATUS", "S_TSocketStatus"},
    {76, "ASK_DUMMY", "S_TAskDummy"},
    {77, "DUMMY", "S_TDummy"},
    {79, "CLIENT_SELF_CHANGE_INFO", "S_TClientSelfChangeInfo"},
    {80, "CLIENT_RIGHTS_CHANGE_INFO", "S_TClientRightsChangeInfo"},
    {81, "SESSION_UPDATE_BY_MASTER", "S_TSessionUpdateByMaster"},
    {82, "SESSION_KICK_BY_MASTER", "S_TSessionKick"},
    {87, "LOGICAL_FRAME_SERVER", "S_TLogicalFrameServer"},
    {88, "LOGICAL_FRAME_ACK", "S_TLogicalFrameAck"},
    {100, "DISPATCH_MESSAGE", "S_TDispatchMessage"},
    {102, "ASK_ACQUIRE", "S_TForceAcquire"},
    {103, "ASK_ACQUIRE", "S_TAskAcquire"},
    {104, "RET_ACQUIRE", "S_TRetAcquire"},
    {105, "ASK_RELEASE", "S_TAskRelease"},
    {106, "RET_RELEASE", "S_TRetRelease"},
    {107, "S_TAskLock", "S_TAskLock"},
    {108, "S_TAskUnlock", "S_TAskUnlock"},
    {109, "S_TRetLock", "S_TRetLock"},
    {110, "ASK_ADD_ITEM", "S_TAskAddItem"},
    {111, "RET_ADD_ITEM", "S_TRetAddItem"},
    {112, "ASK_UPDATE_ITEM", "S_TAskUpdateItem"},
    {113, "RET_UPDATE_ITEM", "S_TRetUpdateItem"},
    {114, "REMOVE_ITEM", "S_TAskRemoveItem"},
    {115, "ASK_REMOVE_ITEM", "S_TRetRemoveItem"},
    {116, "ASK_INIT_TABLE", "S_TAskInitTable"},
    {117, "ALL_TABLE", "S_TAllTable"},
    {118, "ACK_ALL_TABLE", "S_TAckAllTable"},
    {119, "END_INIT_TABLE", "S_TEndInitTable"},
    {120, "ALL_ZONE", "S_TAllZone"},
    {121, "ALL_CHAT", "S_TAllChat"},
    {122, "ASK_UPDATE_ITEM", "S_TAskTryChangeItem"},
    {123, "RET_UPDATE_ITEM", "S_TRetTryChangeItem"},
    {130, "RTT", "S_TRtt"},
    {131, "RTCP_STAT", "S_TRtcpStat"},
    {132, "LIMIT_BPEMITER", "S_TLimitBPEmiter"},
    {133, "SEND_MY_BW_STATUS", "S_TSendBWStatus"},
    {134, "ALL_BW_STATUS", "S_TAllBWStatus"},
    {135, "NACK_REQUEST", "S_TNackRequest"},
    {140, "ASK_ADD_ITEM", "S_TAskAddItem"},
    {141, "RET_ADD_ITEM", "S_TRetAddItem"},
    {142, "REMOVE_RES", "S_TAskRemoveItem"},
    {143, "ASK_REMOVE_ITEM", "S_TRetRemoveItem"},
    {154, "TEXTURE_BUFFER", "S_TTextureBuffer"},
    {155, "ASK_TEXTURE", "S_TAskTexture"},
    {156, "RECEIVE_TEXTURE", "S_TReceiveTexture"},
    {157, "SPLITTED_TEXTURE_BUFFER", "S_TSplittedTextureBuffer"},
    {160, "NEW_RESOURCE_DATA", "S_TNewResourceData"},
    {161, "ASK_RESOURCE_DATA", "S_TAskResourceData"},
    {162, "DELETE_RESOURCE_DATA", "S_TDeleteResourceData"},
    {163, "RESOURCE_DATA", "S_TResourceData"},
    {164, "ASK_UPLOAD_RESOURCE_DATA_PART", "S_TAskUploadResourceData"},
    {165, "UPDATE_TRANSFERT_RESOURCE_STATUS", "S_TUpdateTransfertResourceStatus"},
    {170, "SOUND_BUFFER", "S_TSoundBuffer"},
    {171, "SOUND_VAD", "S_TSoundVAD"},
    {180, "VIDEO_BUFFER", "S_TVideoBuffer"},
    {182, "VIDEO_RECEIVE", "S_TVideoReceive"},
    {183, "VIDEO_STREAM", "S_TVideoStream"},
    {200, "UDP_KEEP_ALIVE", "S_TUdpKeepAlive"},
    {201, "UDP_ACK", "S_TUdpAck"},
};

// typeid sees the dynamic class because S_TMessage is polymorphic, so a base reference is enough
// to learn which class the factory made.
QString ClassName(const S_TMessage& m)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(m).name(), nullptr, nullptr, &status);
    const QString name = status == 0 ? QString::fromLatin1(demangled) : QString::fromLatin1(typeid(m).name());
    // The demangled buffer comes from malloc and belongs to the caller. It can go now because
    // fromLatin1 has copied it, and free accepts the null left by a failed demangling.
    std::free(demangled);
    return name;
}

// The body bytes of a new message of the code, written keyless.
QByteArray NewBody(quint16 code)
{
    std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
    // A code without a class gives a text that matches no expected hex string, so the calling test
    // reports a difference rather than using a null message.
    if (!m) return QByteArray("missing");
    const QByteArray plain = Plain(S_TMessage::ToByte(m.get()));
    // A keyless frame is 20 header bytes, the body and a 2-byte end marker, so the body is 22
    // bytes shorter than the frame: the 30-byte frame of code 80 gives 8 bytes from offset 20.
    return plain.mid(20, plain.size() - 22);
}

}  // namespace

TEST(Factory, ExactlyTheTableCodesMakeTheirClassWithTheirName)
{
    // Counts the rows at compile time, while the check of made at the end counts distinct codes
    // that gave a message. A new code needs a row and both numbers raised.
    static_assert(sizeof kTable / sizeof kTable[0] == 87, "the protocol has 87 codes");
    std::map<int, const CodeEntry*> byCode;
    for (const CodeEntry& e : kTable) byCode[e.code] = &e;
    int made = 0;
    // The counter is an int because a quint16 would wrap from 65535 to 0 and the loop would not
    // end.
    for (int code = 0; code <= 0xFFFF; ++code) {
        // The frames tests register a probe class under this code, which is no part of the
        // protocol table.
        if (code == kTestProbeCode) continue;
        std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(quint16(code)));
        const auto it = byCode.find(code);
        if (it == byCode.end()) {
            // The streamed text is evaluated only when the expectation fails, that is when m holds
            // a message, so dereferencing it there is valid.
            EXPECT_FALSE(m) << "code " << code << " makes " << qPrintable(ClassName(*m));
            continue;
        }
        if (!m) {
            ADD_FAILURE() << "code " << code << " (" << it->second->className << ") makes nothing";
            continue;
        }
        ++made;
        // Where two codes share a class, the message must keep the code it was created with: 140
        // must not come back as 110.
        EXPECT_EQ(m->GetType(), code);
        EXPECT_EQ(ClassName(*m), QString::fromLatin1(it->second->className)) << code;
        EXPECT_EQ(m->ToString().section(QLatin1Char(' '), 0, 0), QString::fromLatin1(it->second->name)) << code;
        // Header defaults of every new message.
        EXPECT_EQ(m->m_senderId, 0u) << code;
        EXPECT_EQ(m->m_protocolConstant, TDeployment::kProtocolConstant) << code;
        EXPECT_EQ(m->m_cipher, C_TAESCipher::GetDefault()) << code;
        EXPECT_LT(m->m_cipherSelector, 65535) << code;
        EXPECT_GE(m->GetSize(), S_TMessage::kHeaderSize) << code;
    }
    EXPECT_EQ(made, 87);
}

TEST(Factory, NewMessagesHaveTheirFixedSizes)
{
    // The keys are GetSize values, which count the 20-byte header and the body but not the end
    // marker. SESSION_CONNECT (44) has a 10-byte body, hence 30; the codes under 20 are a bare
    // header.
    const std::map<quint32, std::vector<quint16>> sizes{
        {30, {44}},
        {28, {38, 59, 62, 66, 80, 82}},
        {32, {63, 64, 65}},
        {40, {71}},
        {24, {76, 77, 88}},
        {37, {79}},
        {29, {200}},
        {21, {201}},
        {41, {130}},
        {20, {0, 1, 2, 116, 118, 119}},
    };
    for (const auto& [size, codes] : sizes) {
        for (quint16 code : codes) {
            std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
            ASSERT_TRUE(m) << code;
            EXPECT_EQ(m->GetSize(), size) << code;
            EXPECT_EQ(S_TMessage::ToByte(m.get()).size(), int(size) + 2) << code;
        }
    }
}

TEST(Factory, NewMessagesHaveTheirBodyDefaults)
{
    // The first four bytes are the empty array's length, since 100 uses the long form; the last
    // byte is the zone.
    EXPECT_EQ(NewBody(100).toHex(), QByteArray("0000000000ff"));  // DISPATCH_MESSAGE: zone 255
    // The eight bytes are the little-endian double 0xBFF0000000000000, which is -1.0.
    EXPECT_EQ(NewBody(132).toHex(), QByteArray("000000000000f0bf"));  // LIMIT_BPEMITER: -1.0
    std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(80));
    auto* rights = dynamic_cast<S_TClientRightsChangeInfo*>(m.get());
    ASSERT_TRUE(rights);
    EXPECT_FALSE(rights->m_master);
    EXPECT_TRUE(rights->m_allowMic && rights->m_allowSpeaker && rights->m_allowCam && rights->m_allowChat
                && rights->m_allowHand && rights->m_allowAvatar && rights->m_lastFlag);
    EXPECT_EQ(NewBody(80).toHex(), QByteArray("0001010101010101"));
}

TEST(Factory, ByteArrayMessagesUseTheirLengthForm)
{
    // True stands for a 4-byte length before the bytes, false for a 2-byte one.
    const std::vector<std::pair<quint16, bool>> forms{
        {100, true}, {104, true}, {117, true}, {120, true}, {121, true}, {154, true},
        {106, false}, {111, false}, {112, false}, {113, false}, {122, false}, {123, false}, {141, false}, {163, false},
    };
    for (const auto& [code, longForm] : forms) {
        std::unique_ptr<S_TMessage> m(S_TMessage::CreateMessage(code));
        auto* buff = dynamic_cast<S_TBuffMessage*>(m.get());
        ASSERT_TRUE(buff) << code;
        EXPECT_EQ(buff->m_longForm, longForm) << code;
        buff->m_buff = QByteArray("abc");
        QByteArray frame = S_TMessage::ToByte(m.get());
        const QByteArray body = Plain(frame).mid(20);
        // Only the front of the body is compared, since mid(20) also keeps any later fields and
        // the end marker. For abc the long form is 03000000 and three bytes, seven in total; the
        // short form is 0300 and three bytes, five in total.
        EXPECT_EQ(body.left(longForm ? 7 : 5).toHex(), QByteArray(longForm ? "03000000616263" : "0300616263")) << code;
        ReadOutcome read = Read(frame);
        ASSERT_EQ(read.result, 0) << code;
        EXPECT_EQ(dynamic_cast<S_TBuffMessage*>(read.message.get())->m_buff, QByteArray("abc")) << code;
    }
}

TEST(Factory, TwoThreadsCreateAndDestroyWhileTheCountsStayExact)
{
    std::vector<quint16> codes;
    for (const CodeEntry& e : kTable) codes.push_back(e.code);
    const QString key = QStringLiteral("S_TMessage");
    // The counters may already hold messages of earlier tests in the same process, so the test
    // compares differences from these baselines.
    const int created = GetInstanceCreatedCount(key);
    const int deleted = GetInstanceDeletedCount(key);
    // The lambda shares codes by reference. The threads only read it, and both are joined before
    // it goes out of scope.
    auto work = [&codes](int seed) {
        for (int i = 0; i < 100000; ++i) {
            // 7 and 87 have no common factor, so each thread steps through all 87 codes before
            // repeating. The seeds 0 and 3 put the two threads on different codes at the same i.
            S_TMessage* m = S_TMessage::CreateMessage(codes[size_t(i * 7 + seed) % codes.size()]);
            if (!m) m = new S_TMessage(quint16(60000 + seed));  // keeps the count at 100,000 while classes are missing
            delete m;
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 3);
    first.join();
    second.join();
    // Two threads of 100,000 rounds must add exactly 200,000; a lost update in an unsynchronised
    // counter would leave less. The counts are read after the joins, when no thread is still
    // changing them.
    EXPECT_EQ(GetInstanceCreatedCount(key) - created, 200000);
    EXPECT_EQ(GetInstanceDeletedCount(key) - deleted, 200000);
}
