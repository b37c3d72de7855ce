// Session, server and user messages: bodies byte by byte, round trips through the body
// codecs and the frame, clones, creation defaults, bounds and the masking of secrets.
#include "c_taescipher.h"
#include "s_taskdummy.h"
#include "s_tclientrightschangeinfo.h"
#include "s_tclientselfchangeinfo.h"
#include "s_tdummy.h"
#include "s_tempty.h"
#include "s_tinfo.h"
#include "s_tlogicalframeack.h"
#include "s_tnewuserdescription.h"
#include "s_tping.h"
#include "s_tpong.h"
#include "s_tserveraskconnect.h"
#include "s_tserverasknewsession.h"
#include "s_tserveraskserverconnect.h"
#include "s_tserverconnect.h"
#include "s_tserverremovesession.h"
#include "s_tserverretnewsession.h"
#include "s_tsessionallowuser.h"
#include "s_tsessionaskdescription.h"
#include "s_tsessionaskdestroy.h"
#include "s_tsessionaskdisconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondestroy.h"
#include "s_tsessiondisconnect.h"
#include "s_tsessionkick.h"
#include "s_tsessionupdatebymaster.h"
#include "s_tsessionupdatefromtoken.h"
#include "s_tsocketstatus.h"
#include "s_tudpack.h"
#include "s_tudpkeepalive.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"
#include "testsupport.h"
#include "tmessagefamilies.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>
#include <limits>

using namespace FrameTesting;

namespace {

// The accented letter takes two bytes, so the length field must say 8 although the name has 7
// characters.
const QString kRoomName = QString::fromUtf8("Salle \xC3\xA9");  // 8 bytes in UTF-8

// Each row gives a label, the type code, the name, the full size including the 20-byte header, a
// flag, a maker that fills the message and, in many rows, the expected body as hex. The flag is
// true in the rows whose body holds no text, array or list. A new row's size has to count the
// two-byte length field of each such part, even when the part is empty.
std::vector<Case> SessionCases()
{
    std::vector<Case> cases;
    cases.push_back({"empty", 0, "EMPTY", 20, true, Make<S_TEmpty>([](S_TEmpty&) {}), ""});
    cases.push_back({"ping", 1, "PING", 20, true, Make<S_TPing>([](S_TPing&) {}), ""});
    cases.push_back({"pong", 2, "PONG", 20, true, Make<S_TPong>([](S_TPong&) {}), ""});
    // 20 + 8 + 2 + 3 = 33. The number is written as little-endian two's complement, so -2 starts
    // with fe, and the text follows its two-byte length.
    cases.push_back({"info abc", 3, "INFO", 33, false, Make<S_TInfo>([](S_TInfo& m) {
                         m.m_intInfo = -2;
                         m.m_stringInfo = QStringLiteral("abc");
                     }),
                     "feffffffffffffff0300616263"});
    // The text adds 6 bytes for 3 characters: 3 for the euro sign, 2 for the accented letter and 1
    // for the exclamation mark. The length counts UTF-8 bytes, not characters.
    cases.push_back({"info extremes", 3, "INFO", 20 + 10 + 6, false, Make<S_TInfo>([](S_TInfo& m) {
                         m.m_intInfo = std::numeric_limits<qint64>::min();
                         m.m_stringInfo = QString::fromUtf8("\xE2\x82\xAC\xC3\xA9\x21");  // "€é!" 6 bytes
                     })});
    cases.push_back({"server remove session", 38, "SERVER_REMOVE_SESSION", 28, true,
                     Make<S_TServerRemoveSession>([](S_TServerRemoveSession& m) { m.m_session_ID = kMax64; }),
                     "ffffffffffffffff"});
    cases.push_back({"server ask new session", 39, "SERVER_ASK_NEW_SESSION", 42, false,
                     Make<S_TServerAskNewSession>([](S_TServerAskNewSession& m) {
                         m.m_room_ID = 0x0102030405060708ULL;
                         m.m_session_ID = 9;
                         m.m_data = Hex("deadbeef");
                     }),
                     "0807060504030201" "0900000000000000" "0400deadbeef"});
    // An empty array still costs its length field: 20 + 8 + 8 + 2 = 38.
    cases.push_back({"server ask new session empty", 39, "SERVER_ASK_NEW_SESSION", 38, false,
                     Make<S_TServerAskNewSession>([](S_TServerAskNewSession& m) { m.m_session_ID = kMax64; })});
    cases.push_back({"server ret new session", 40, "SERVER_RET_NEW_SESSION", 43, false,
                     Make<S_TServerRetNewSession>([](S_TServerRetNewSession& m) {
                         m.m_room_ID = 1;
                         m.m_session_ID = 2;
                         m.result = 255;
                         m.m_data = Hex("00010203");
                     }),
                     "0100000000000000" "0200000000000000" "ff" "040000010203"});
    // 20 + (2 + 3) + (2 + 7) + 2 = 36. The address travels as text, while the port is a plain
    // 16-bit number, tested at its maximum.
    cases.push_back({"server ask server connect", 41, "SERVER_ASK_SERVER_CONNECT", 36, false,
                     Make<S_TServerAskServerConnect>([](S_TServerAskServerConnect& m) {
                         m.m_tokenBO = QStringLiteral("tok");
                         m.m_ip = QStringLiteral("1.2.3.4");
                         m.m_port = 0xFFFF;
                     }),
                     "0300746f6b" "0700312e322e332e34" "ffff"});
    // The authorization and the password are unset but keep their length fields, one before the
    // two flags and one after them. The body is therefore 5 + 2 + 1 + 1 + 2 = 11 bytes.
    cases.push_back({"server ask connect minimal", 42, "SERVER_ASK_CONNECT", 31, false,
                     Make<S_TServerAskConnect>([](S_TServerAskConnect& m) {
                         m.m_tokenBO = QStringLiteral("tok");
                         m.m_roomOpen = true;
                         m.m_roomPwdLock = false;
                     }),
                     "0300746f6b000001000000"});
    // 28 is the size with all three variable parts empty: the header, three length fields and two
    // flag bytes. The token, the authorization and the password then add 13, 8 and 7.
    cases.push_back({"server ask connect full", 42, "SERVER_ASK_CONNECT", 28 + 13 + 8 + 7, false,
                     Make<S_TServerAskConnect>([](S_TServerAskConnect& m) {
                         m.m_tokenBO = QStringLiteral("tokenvalue123");
                         m.m_authorization = QStringLiteral("session1");
                         m.m_roomOpen = false;
                         m.m_roomPwdLock = true;
                         // The literal is split because a hex escape takes in every hex digit that
                         // follows; joined up, the c of "cret" would become part of the escape.
                         // The accented letter makes the password 7 bytes long for 6 characters.
                         m.m_roomPassword = QString::fromUtf8("s\xC3\xA9" "cret").toUtf8();
                     })});
    cases.push_back({"server connect", 43, "SERVER_CONNECT", 29, false,
                     Make<S_TServerConnect>([](S_TServerConnect& m) {
                         m.m_authorization = QStringLiteral("abcdef");
                         m.m_error_id = 28;
                     }),
                     "0600616263646566" "1c"});
    cases.push_back({"session connect", 44, "SESSION_CONNECT", 30, true,
                     Make<S_TSessionConnect>([](S_TSessionConnect& m) {
                         m.session_id = 0x0102030405060708ULL;
                         m.error_id = 0;
                         m.slot_id = 5;
                     }),
                     "08070605040302010005"});
    // The session id is left at its default of zero, and the two one-byte fields hold 104 (0x68)
    // and 255 (0xff), so neither may be treated as signed or widened.
    cases.push_back({"session connect refused", 44, "SESSION_CONNECT", 30, true,
                     Make<S_TSessionConnect>([](S_TSessionConnect& m) {
                         m.error_id = 104;
                         m.slot_id = 255;
                     }),
                     "0000000000000000" "68ff"});
    cases.push_back({"session update", 57, "SESSION_UPDATE", 32, false,
                     Make<S_TSessionUpdateFromToken>(
                         [](S_TSessionUpdateFromToken& m) { m.client_token = QStringLiteral("abcdefghij"); }),
                     "0a006162636465666768696a"});
    cases.push_back({"session ask description", 59, "SESSION_ASK_DESCRIPTION", 28, true,
                     Make<S_TSessionAskDescription>([](S_TSessionAskDescription& m) { m.session_id = 0xAB; }),
                     "ab00000000000000"});
    // The empty message takes 96 bytes; the name adds 8 and the two slot lists add 2 and 1, which
    // gives 107. Each list is a two-byte count followed by one byte per slot, and the occupied
    // list comes directly after the reserved one.
    cases.push_back({"session description", 60, "SESSION_DESCRIPTION", 107, false,
                     Make<S_TSessionDescription>([](S_TSessionDescription& m) {
                         m.session_id = 1;
                         m.m_roomId = 2;
                         m.owner_id = 3;
                         m.name = kRoomName;
                         m.max_user = 120;
                         m.nb_user = 0xFFFF;
                         m.m_viewFollowId = 4;
                         m.m_mediaFollowId = 5;
                         m.m_mediaGivenId = 6;
                         m.created_time = kMax64;
                         m.duration = 0xFFFFFFFFu;
                         m.open = false;
                         m.m_passwordProtected = true;
                         m.m_confidential = true;
                         m.m_secrecy = 3;
                         // This byte has to travel unchanged between the secrecy level and the
                         // permanent flag. Dropping it would shift all that follows by one byte.
                         m.m_reserved = 0xEE;
                         m.m_permanent = true;
                         m.m_reservedSlots = {1, 2};
                         m.m_occupiedSlots = {3};
                     }),
                     "0100000000000000" "0200000000000000" "0300000000000000" "0800" "53616c6c6520c3a9"
                     "7800" "ffff" "0400000000000000" "0500000000000000" "0600000000000000"
                     "ffffffffffffffff" "ffffffff" "00" "01" "01" "03" "ee" "01" "0200" "0102" "0100" "03"});
    cases.push_back({"session description empty lists", 60, "SESSION_DESCRIPTION", 96 + 3, false,
                     Make<S_TSessionDescription>([](S_TSessionDescription& m) {
                         m.name = QStringLiteral("abc");
                     })});
    cases.push_back({"session create", 62, "SESSION_CREATE", 28, true,
                     Make<S_TSessionCreate>([](S_TSessionCreate& m) { m.session_id = kMax64 - 1; })});
    // The info value takes four bytes here, so 104 is written as 68000000; SESSION_CONNECT sends
    // its error id in a single byte.
    cases.push_back({"session ask disconnect", 63, "SESSION_ASK_DISCONNECT", 32, true,
                     Make<S_TSessionAskDisconnect>([](S_TSessionAskDisconnect& m) {
                         m.session_id = 7;
                         m.m_info = 104;
                     }),
                     "0700000000000000" "68000000"});
    cases.push_back({"session disconnect", 64, "SESSION_DISCONNECT", 32, true,
                     Make<S_TSessionDisconnect>([](S_TSessionDisconnect& m) {
                         m.session_id = kMax64;
                         m.m_info = 0xFFFFFFFFu;
                     })});
    cases.push_back({"session ask destroy", 65, "SESSION_ASK_DESTROY", 32, true,
                     Make<S_TSessionAskDestroy>([](S_TSessionAskDestroy& m) {
                         m.session_id = 1;
                         m.m_info = 99;
                     })});
    cases.push_back({"session destroy", 66, "SESSION_DESTROY", 28, true,
                     Make<S_TSessionDestroy>([](S_TSessionDestroy& m) { m.session_id = 0x8000000000000000ULL; })});
    // 45 bytes with both texts empty, plus 3 for the name and 5 for the contact. Slot, rights and
    // the three flags come after the texts, so their offsets move with the text lengths.
    cases.push_back({"new user description", 67, "NEW_USER_DESCRIPTION", 53, false,
                     Make<S_TNewUserDescription>([](S_TNewUserDescription& m) {
                         m.session_id = 1;
                         m.m_user_ids = 0xAB;
                         m.name = QStringLiteral("Ann");
                         m.contact = QStringLiteral("ann@x");
                         m.slot = 119;
                         m.m_rights = 0x5A;
                         m.m_user_bot = true;
                         m.m_user_is_device = false;
                         m.m_user_guest = true;
                     }),
                     "0100000000000000" "ab00000000000000" "0300416e6e" "0500616e6e4078" "77" "5a" "01" "00" "01"});
    // The name has five characters but six UTF-8 bytes; the trailing 0 in the sum stands for the
    // empty contact.
    cases.push_back({"new user description non-ascii", 67, "NEW_USER_DESCRIPTION", 45 + 6 + 0, false,
                     Make<S_TNewUserDescription>([](S_TNewUserDescription& m) {
                         m.name = QString::fromUtf8("J\xC3\xB6rg!");
                         m.slot = 255;
                         m.m_user_is_device = true;
                     })});
    // 20 + 1 + 4 + 4 + 1 + 1 + 1 + 4 + 1 + 1 = 38. The talk and listen zones are four bytes each
    // while the three zones after them are one byte each, and the webcam id is signed, with -1
    // written as ffffffff.
    cases.push_back({"user self infos", 68, "USER_SELF_INFOS", 38, true,
                     Make<S_TUserInformations>([](S_TUserInformations& m) {
                         m.slot = 4;
                         m.m_user_talkZone = 0x04030201;
                         m.m_user_listenZone = 0x08070605;
                         m.m_user_videoShowZone = 9;
                         m.m_user_videoReceiveZone = 10;
                         m.m_user_actionZone = 255;
                         m.m_user_webcamId = -1;
                         m.m_user_handUp = true;
                         m.m_user_animator = true;
                     }),
                     "04" "01020304" "05060708" "09" "0a" "ff" "ffffffff" "01" "01"});
    // The mostly alternating flags reveal a swap of neighbours, which the all-set row below can't
    // do. The last two flags are equal here, so this row doesn't tell them apart.
    cases.push_back({"user rights", 69, "USER_RIGHTS", 29, true, Make<S_TUserRights>([](S_TUserRights& m) {
                         m.slot = 2;
                         m.m_user_isMaster = true;
                         m.m_allowMic = false;
                         m.m_allowSpeaker = true;
                         m.m_allowCam = false;
                         m.m_allowChat = true;
                         m.m_allowHand = false;
                         m.m_allowAvatar = true;
                         m.m_lastFlag = true;
                     }),
                     "02" "0100010001000101"});
    cases.push_back({"user rights all set", 69, "USER_RIGHTS", 29, true, Make<S_TUserRights>([](S_TUserRights& m) {
                         m.slot = 119;
                         m.m_user_isMaster = m.m_allowMic = m.m_allowSpeaker = m.m_allowCam = true;
                         m.m_allowChat = m.m_allowHand = m.m_allowAvatar = m.m_lastFlag = true;
                     }),
                     "77" "0101010101010101"});
    cases.push_back({"allow user enter", 70, "ALLOW_USER_ENTER", 39, false,
                     Make<S_TSessionAllowUser>([](S_TSessionAllowUser& m) {
                         m.session_id = kMax64;
                         m.user_id = 0xAB;
                         m.answer = 1;
                     }),
                     "ffffffffffffffff" "ab00000000000000" "01" "0000"});
    cases.push_back({"allow user enter with answer bytes", 70, "ALLOW_USER_ENTER", 39 + 3, false,
                     Make<S_TSessionAllowUser>([](S_TSessionAllowUser& m) { m.m_data = QByteArray("pwd"); })});
    // Address and port both take four bytes. The address 0x7F000001 is written low byte first as
    // 0100007f, and 4242 (0x1092) becomes 92100000.
    cases.push_back({"socket status", 71, "SOCKET_STATUS", 40, true, Make<S_TSocketStatus>([](S_TSocketStatus& m) {
                         m.socket_status = 2;
                         m.socket_ipv4 = 0x7F000001;
                         m.socket_port = 4242;
                         m.m_value = kMax64;
                     }),
                     "02000000" "0100007f" "92100000" "ffffffffffffffff"});
    cases.push_back({"ask dummy", 76, "ASK_DUMMY", 24, true,
                     Make<S_TAskDummy>([](S_TAskDummy& m) { m.m_dummy = 0xFFFFFFFFu; }), "ffffffff"});
    cases.push_back({"dummy", 77, "DUMMY", 24, true, Make<S_TDummy>([](S_TDummy& m) { m.dummy = 0x01020304; }),
                     "04030201"});
    // The layout follows USER_SELF_INFOS without the leading slot byte, hence 37 bytes instead of
    // 38.
    cases.push_back({"client self change info", 79, "CLIENT_SELF_CHANGE_INFO", 37, true,
                     Make<S_TClientSelfChangeInfo>([](S_TClientSelfChangeInfo& m) {
                         m.talkZone = 0x00000201;
                         m.listenZone = 0xFF000001;
                         m.m_user_videoShowZone = 2;
                         m.m_user_videoReceiveZone = 3;
                         m.actionZone = 4;
                         m.webcamID = 0x7FFFFFFF;
                         m.m_handUp = false;
                         m.m_animator = true;
                     }),
                     "01020000" "010000ff" "02" "03" "04" "ffffff7f" "00" "01"});
    // Only the hand flag is set here and only the animator flag in the row above, so together the
    // two rows fix the order of the last two bytes.
    cases.push_back({"client self change info flags", 79, "CLIENT_SELF_CHANGE_INFO", 37, true,
                     Make<S_TClientSelfChangeInfo>([](S_TClientSelfChangeInfo& m) { m.m_handUp = true; }),
                     "00000000" "00000000" "00" "00" "00" "00000000" "01" "00"});
    // A new message has the master flag off and the other seven on. Inverting all eight proves
    // that none of the bytes is a constant.
    cases.push_back({"client rights change info all flipped", 80, "CLIENT_RIGHTS_CHANGE_INFO", 28, true,
                     Make<S_TClientRightsChangeInfo>([](S_TClientRightsChangeInfo& m) {
                         m.m_master = true;
                         m.m_allowMic = m.m_allowSpeaker = m.m_allowCam = m.m_allowChat = false;
                         m.m_allowHand = m.m_allowAvatar = m.m_lastFlag = false;
                     }),
                     "0100000000000000"});
    // Flags that aren't assigned keep their default of true, which is why the speaker, camera,
    // hand, avatar and last bytes are 01.
    cases.push_back({"client rights change info", 80, "CLIENT_RIGHTS_CHANGE_INFO", 28, true,
                     Make<S_TClientRightsChangeInfo>([](S_TClientRightsChangeInfo& m) {
                         m.m_master = true;
                         m.m_allowMic = false;
                         m.m_allowChat = false;
                     }),
                     "0100010100010101"});
    // 52 bytes with an empty password, plus 2 for "pw". The secrecy byte comes after the password,
    // so its offset depends on the password's length.
    cases.push_back({"session update by master", 81, "SESSION_UPDATE_BY_MASTER", 54, false,
                     Make<S_TSessionUpdateByMaster>([](S_TSessionUpdateByMaster& m) {
                         m.m_uidToViewFollow = 1;
                         m.m_uidToMediaFollow = 2;
                         m.m_uidMediaFollowGiven = kMax64;
                         m.m_session_max_client = 120;
                         m.m_roomOpen = true;
                         m.m_roomConfidential = false;
                         m.m_roomPwdLock = true;
                         m.m_password = QByteArray("pw");
                         m.m_secrecy = 2;
                     }),
                     "0100000000000000" "0200000000000000" "ffffffffffffffff" "7800" "01" "00" "01" "02007077"
                     "02"});
    // Confidential is the only one of the three room flags set, the opposite of the row above, so
    // a mix-up between it and its neighbours shows.
    cases.push_back({"session update by master flipped", 81, "SESSION_UPDATE_BY_MASTER", 52, false,
                     Make<S_TSessionUpdateByMaster>([](S_TSessionUpdateByMaster& m) {
                         m.m_roomConfidential = true;
                         m.m_session_max_client = 0xFFFF;
                     }),
                     "0000000000000000" "0000000000000000" "0000000000000000" "ffff" "00" "01" "00" "0000" "00"});
    cases.push_back({"session kick by master", 82, "SESSION_KICK_BY_MASTER", 28, true,
                     Make<S_TSessionKick>([](S_TSessionKick& m) { m.m_uidToKick = 0xAB; })});
    cases.push_back({"logical frame ack", 88, "LOGICAL_FRAME_ACK", 24, true,
                     Make<S_TLogicalFrameAck>([](S_TLogicalFrameAck& m) { m.logical_frame_id = 7; }), "07000000"});
    cases.push_back({"udp keep alive", 200, "UDP_KEEP_ALIVE", 29, true,
                     Make<S_TUdpKeepAlive>([](S_TUdpKeepAlive& m) { m.m_sessionId = kMax64; }),
                     "ffffffffffffffff00"});
    // The value is the ninth and last body byte; the row above leaves it at zero.
    cases.push_back({"udp keep alive value", 200, "UDP_KEEP_ALIVE", 29, true,
                     Make<S_TUdpKeepAlive>([](S_TUdpKeepAlive& m) { m.m_value = 1; }), "000000000000000001"});
    cases.push_back({"udp ack", 201, "UDP_ACK", 21, true, Make<S_TUdpAck>([](S_TUdpAck& m) { m.m_value = 0x80; }),
                     "80"});
    return cases;
}

}  // namespace

// Builds the table anew on each call and returns it by value, so a caller may change or consume
// its copy.
std::vector<Case> MessageFamilies::Session()
{
    return SessionCases();
}

TEST(SessionMessages, CreationDefaults)
{
    struct Default { quint16 code; quint32 size; };
    // Sizes with every text, array and list empty. Code 60 gives 96 and code 42 gives 28, the same
    // bases to which the table of cases adds its variable parts.
    const Default defaults[] = {{0, 20},  {1, 20},  {2, 20},  {3, 30},  {38, 28}, {39, 38}, {40, 39},
                                {41, 26}, {42, 28}, {43, 23}, {44, 30}, {57, 22}, {59, 28}, {60, 96},
                                {62, 28}, {63, 32}, {64, 32}, {65, 32}, {66, 28}, {67, 45}, {68, 38},
                                {69, 29}, {70, 39}, {71, 40}, {76, 24}, {77, 24}, {79, 37}, {80, 28},
                                {81, 52}, {82, 28}, {88, 24}, {200, 29}, {201, 21}};
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.code);
        Message message(S_TMessage::CreateMessage(d.code));
        // Stops before the pointer is used if no message was created for the code.
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetType(), d.code);
        EXPECT_EQ(message->GetSize(), d.size);
        EXPECT_EQ(message->m_senderId, 0u);
        EXPECT_EQ(message->m_cipher, C_TAESCipher::GetDefault());
    }
    // Fixed-body classes carry their size in the size field from creation on.
    for (quint16 code : {44, 38, 59, 62, 66, 80, 82, 63, 64, 65, 71, 76, 77, 88, 79, 200, 201}) {
        Message message(S_TMessage::CreateMessage(code));
        // Compares the stored header field with the computed size, so this loop needs no sizes of
        // its own.
        EXPECT_EQ(message->m_size, message->GetSize()) << code;
    }

    S_TClientRightsChangeInfo rights;
    // The JSON names differ from the member names in places: m_allowSpeaker appears as "speaker"
    // and m_lastFlag as "last_flag". Renaming either side breaks the comparison.
    EXPECT_EQ(Fields(rights), QJsonObject({{"m_master", false},
                                           {"m_allowMic", true},
                                           {"speaker", true},
                                           {"m_allowCam", true},
                                           {"chat", true},
                                           {"hand", true},
                                           {"avatar", true},
                                           {"last_flag", true}}));
    EXPECT_EQ(Body(rights).toHex(), QByteArray("0001010101010101"));

    S_TSessionDescription description;
    EXPECT_TRUE(description.open);
    // Counted in hex digits, two per byte. First come three ids and the name length (26 bytes),
    // then both user counts, three more ids with the creation time (32 bytes) and the duration.
    // The 01 is the open flag, the one default that isn't zero. Five single bytes and two list
    // counts end the body, 76 bytes in all, which is 96 without the header.
    EXPECT_EQ(Body(description).toHex(), QByteArray(QByteArray(24 * 2 + 4, '0') + QByteArray(8 + 32 * 2 + 8, '0')
                                                    + "01" + QByteArray(5 * 2 + 8, '0')));

    S_TUdpKeepAlive keepAlive;
    EXPECT_EQ(Body(keepAlive).toHex(), QByteArray(18, '0')) << "its sender fills the session id";
    S_TSessionAllowUser allow;
    EXPECT_EQ(Body(allow).toHex(), QByteArray(38, '0'));
}

TEST(SessionMessages, SessionConnectFramesAndClone)
{
    S_TSessionConnect connect;
    connect.session_id = 0x0102030405060708ULL;
    connect.error_id = 0;
    connect.slot_id = 5;
    EXPECT_EQ(connect.GetSize(), 30u);
    // 20 header bytes, 10 body bytes and a two-byte end marker.
    EXPECT_EQ(S_TMessage::ToByte(&connect).size(), 32);

    connect.m_cipher = KeyedCipher();
    const QByteArray keyed = S_TMessage::ToByte(&connect);
    // AES works in 16-byte blocks, so 20 bytes fill up to 32. The remaining 12 bytes of the frame
    // stay outside the encrypted part, and those 12 plus the 20 make up the 32 bytes of the
    // unkeyed frame.
    ASSERT_EQ(keyed.size(), 44) << "20 plaintext bytes pad to 32";

    // Read from the keyed frame: the size stays 20 + body, whatever the frame's length was.
    int result = -1;
    Message read = ReadOneFrame(keyed, KeyedCipher(), &result);
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetSize(), 30u);
    // The received length keeps the padded frame size, separate from the message's own size of 30.
    EXPECT_EQ(read->m_receivedLength, 44u);

    Message clone(S_TMessage::Clone(read.get()));
    auto* cloned = dynamic_cast<S_TSessionConnect*>(clone.get());
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->slot_id, 5);
    EXPECT_EQ(cloned->session_id, 0x0102030405060708ULL);
    // The clone falls back to the default context although its source was read with a key, so it
    // is written unkeyed. It needs the connection's context assigned before it can be sent
    // encrypted, as the next two lines show.
    EXPECT_EQ(S_TMessage::ToByte(clone.get()).size(), 32);
    clone->m_cipher = KeyedCipher();
    EXPECT_EQ(S_TMessage::ToByte(clone.get()).size(), 44);
}

TEST(SessionMessages, SessionDescriptionBounds)
{
    S_TSessionDescription d;
    d.max_user = 0x1234;
    d.nb_user = 0x5678;
    // Three reserved slots and no occupied ones make a body of 79 bytes: the reserved count at 72,
    // its list at 74 to 76 and the occupied count at 77. The cases below are cut or patched from
    // this body.
    d.m_reservedSlots = {1, 2, 3};
    const QByteArray body = Body(d);
    // Offsets inside the body: name length at 24, max_user right after it (empty name).
    constexpr int kNameLength = 24;
    // 26 is the end of the empty name's length field. The 46 bytes after it are two user counts
    // (4), three ids (24), the creation time (8), the duration (4) and six single bytes.
    constexpr int kReservedCount = 26 + 46;
    // Confirms the computed offset before any case patches bytes there; a changed layout stops the
    // test here instead of giving misleading failures below.
    ASSERT_EQ(quint8(body[kReservedCount]), 3);

    struct Bound {
        const char* label;
        std::function<QByteArray()> body;
        bool fails;
    };
    const Bound bounds[] = {
        {"reserved count 200 over 3 bytes",
         [&] {
             // Keeps 77 bytes, up to the end of the reserved list. The count then claims 200 slots
             // where only 3 bytes are left.
             QByteArray b = body.left(kReservedCount + 2 + 3);
             PutU16(b, kReservedCount, 200);
             return b;
         },
         true},
        {"occupied count missing", [&] { return body.left(kReservedCount + 2 + 3); }, true},
        {"reserved list that just fits", [&] { return body; }, false},
        {"occupied count past the end",
         [&] {
             QByteArray b = body;
             // Claims one occupied slot with nothing behind it. In the framed run the end marker
             // does follow, and its bytes must not be taken for the slot.
             PutU16(b, b.size() - 2, 1);
             return b;
         },
         true},
        {"occupied count that just fits",
         [&] {
             QByteArray b = body + QByteArray(1, '\x07');
             // The count sits at 77, measured from the original body, since b is already one byte
             // longer.
             PutU16(b, body.size() - 2, 1);
             return b;
         },
         false},
    };
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.label);
        const QByteArray b = bound.body();
        int result = 0;
        Message read = ReadBody(60, b, &result);
        if (bound.fails) {
            EXPECT_EQ(result, kFieldFailed);
        } else {
            // The result is an offset that includes the header space, so the untouched 79-byte
            // body ends at 99 and the 80-byte one at 100.
            EXPECT_EQ(result, 20 + b.size());
        }
        // Through the frame reader: the body is bounded by the end marker.
        const QByteArray frame = RawFrame(60, b);
        ASSERT_EQ(frame.size(), 22 + b.size());
        // Discards the lines logged so far, including those from the direct read above, so that
        // the check below sees only what reading this frame logged.
        TestSupport::TakeLogLines();
        int frameResult = -1;
        Message fromFrame = ReadOneFrame(frame, nullptr, &frameResult);
        const QStringList lines = TestSupport::TakeLogLines();
        if (bound.fails) {
            // A list count that runs over makes the whole frame fail with result 3, and no message
            // is handed out, not even a partly filled one.
            EXPECT_EQ(frameResult, 3);
            EXPECT_FALSE(fromFrame);
            EXPECT_TRUE(TestSupport::AnyLineContains(lines, "S_TMessage::ReadFromByte() Data error ID : 60"))
                << lines.join('\n').toStdString();
        } else {
            EXPECT_EQ(frameResult, 0);
            EXPECT_TRUE(fromFrame);
        }
    }

    // A name length of 0xFFFF cannot be: the name stays empty and max_user is read right
    // after the length field.
    QByteArray impossible = body;
    PutU16(impossible, kNameLength, 0xFFFF);
    int result = 0;
    Message read = ReadBody(60, impossible, &result);
    auto* description = dynamic_cast<S_TSessionDescription*>(read.get());
    ASSERT_TRUE(description);
    // Only the two length bytes were changed and the name was empty anyway, so the read still ends
    // at the end of the body, offset 99.
    EXPECT_EQ(result, 20 + impossible.size());
    EXPECT_TRUE(description->name.isEmpty());
    EXPECT_EQ(description->max_user, 0x1234);
    EXPECT_EQ(description->nb_user, 0x5678);
    // The list lies behind every fixed field, so its right content shows that the reader stayed
    // aligned after the impossible name length.
    EXPECT_EQ(description->m_reservedSlots, QVector<quint8>({1, 2, 3}));

    int frameResult = -1;
    // The frame reader is just as tolerant here: a bad text length isn't an error, whereas a bad
    // list count is.
    Message fromFrame = ReadOneFrame(RawFrame(60, impossible), nullptr, &frameResult);
    EXPECT_EQ(frameResult, 0);
    description = dynamic_cast<S_TSessionDescription*>(fromFrame.get());
    // The pointer now refers to the message read from the frame, no longer to the one read
    // directly.
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->name.isEmpty());
    EXPECT_EQ(description->max_user, 0x1234);
}

TEST(SessionMessages, TextsAndArraysReadWithTheFieldRules)
{
    // A text length of 0 or one past the end reads only the length field: the target keeps
    // its value and the next field is read after the length.
    struct Text { const char* label; const char* body; const char* token; };
    const Text texts[] = {
        {"zero length", "0000", "kept"},
        {"length past the end", "0500616263", "kept"},
        {"exact", "0300616263", "abc"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.label);
        S_TSessionUpdateFromToken update;
        // A value set beforehand tells "left alone" from "cleared"; both would look the same on a
        // new message.
        update.client_token = QStringLiteral("kept");
        const QByteArray body = Hex(t.body);
        const QByteArray buffer = QByteArray(20, '\0') + body;
        const int result = update.ChildFromByte(buffer, 20);
        EXPECT_EQ(update.client_token, QString::fromLatin1(t.token));
        // Compares the hex text of the case. With a declared length of 5 over 3 bytes the reader
        // stops at 22 and leaves those 3 bytes unread. The other two end at 22 and 25, the end of
        // their buffers.
        EXPECT_EQ(result, QByteArray(t.body) == "0500616263" ? 22 : 20 + body.size());
    }

    // INFO: after an impossible text length nothing else follows, and nothing fails.
    int result = 0;
    Message read = ReadBody(3, Hex("0100000000000000" "ffff"), &result);
    // 20 + 8 + 2: the number before the text is still read, and the offset moves past the length
    // field alone.
    EXPECT_EQ(result, 30);
    EXPECT_EQ(dynamic_cast<S_TInfo*>(read.get())->m_intInfo, 1);

    // Invalid UTF-8 never fails a read.
    read = ReadBody(57, Hex("0300ff6162"), &result);
    EXPECT_EQ(result, 25);
    // The stray ff byte becomes one character of its own, so three bytes still give three
    // characters.
    EXPECT_EQ(dynamic_cast<S_TSessionUpdateFromToken*>(read.get())->client_token.size(), 3);
}

TEST(SessionMessages, WritersRefuseWhatAU16LengthCannotHold)
{
    struct Refusal {
        const char* label;
        // Returns a new object which the Message in the loop takes over, so each case starts from
        // an unused message.
        std::function<S_TMessage*()> make;
    };
    // One more than the 65535 a 16-bit length can state. Cut to 16 bits it would become 0, and the
    // receiver would read the text's bytes as the next fields.
    const QString longText(65536, QLatin1Char('x'));
    const Refusal refusals[] = {
        {"info text", [&]() -> S_TMessage* { auto* m = new S_TInfo(); m->m_stringInfo = longText; return m; }},
        {"ask connect password",
         [&]() -> S_TMessage* { auto* m = new S_TServerAskConnect(); m->m_roomPassword = QByteArray(65536, 'p'); return m; }},
        {"allow user array",
         [&]() -> S_TMessage* { auto* m = new S_TSessionAllowUser(); m->m_data = QByteArray(70000, 'a'); return m; }},
        {"reserved slots",
         [&]() -> S_TMessage* { auto* m = new S_TSessionDescription(); m->m_reservedSlots.fill(1, 65536); return m; }},
        {"occupied slots",
         [&]() -> S_TMessage* { auto* m = new S_TSessionDescription(); m->m_occupiedSlots.fill(1, 65536); return m; }},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        Message message(r.make());
        int written = 0;
        Body(*message, &written);
        EXPECT_EQ(written, kFieldFailed);
        TestSupport::TakeLogLines();
        // The frame writer returns an empty array rather than a truncated frame, so callers have
        // to check for emptiness before sending. The log line carries the type code, for example
        // "ID : 3" for the info text.
        EXPECT_TRUE(S_TMessage::ToByte(message.get()).isEmpty());
        EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                                 QStringLiteral("ID : %1").arg(message->GetType())));
    }
    // The largest that still fits is written.
    S_TInfo info;
    info.m_stringInfo = QString(65535, QLatin1Char('x'));
    int written = 0;
    EXPECT_EQ(Body(info, &written).size(), 8 + 2 + 65535);
}

TEST(SessionMessages, SecretsNeverReachTheLogText)
{
    S_TServerAskConnect ask;
    ask.m_tokenBO = QStringLiteral("tokenvalue123");
    ask.m_authorization = QStringLiteral("abc");
    ask.m_roomPassword = QByteArray("secret");
    const QString text = ask.ToString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("SERVER_ASK_CONNECT "))) << text.toStdString();
    // The token shows its first and last three characters. The three-character authorization shows
    // nothing, and the password only its length.
    EXPECT_TRUE(text.contains(QStringLiteral("tok..123"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("m_authorization(..)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("m_roomPassword(6)"))) << text.toStdString();
    // Looks for the complete secrets; the ends "tok" and "123" are allowed to appear.
    for (const char* secret : {"tokenvalue123", "secret", "abc"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();

    S_TSessionUpdateFromToken update;
    update.client_token = QStringLiteral("abcdefghij");
    EXPECT_EQ(update.ToString(), QStringLiteral("SESSION_UPDATE client_token(abc..hij) "));

    // Tokens of six characters or fewer show nothing of themselves; longer ones their ends,
    // counted in characters, not bytes or UTF-16 units.
    struct Token { QString token; QString shown; };
    // Six characters is the limit, because three from each end would reveal the whole token. In
    // the last row seven characters take 13 bytes and 8 UTF-16 units; cutting by bytes would split
    // an accented letter, and counting units would show only z and the emoji at the end.
    const Token tokens[] = {
        {QString(), QStringLiteral("..")},
        {QStringLiteral("a"), QStringLiteral("..")},
        {QStringLiteral("abcdef"), QStringLiteral("..")},
        {QStringLiteral("abcdefg"), QStringLiteral("abc..efg")},
        {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9xyz\xF0\x9F\x98\x80"),
         QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9..yz\xF0\x9F\x98\x80")},
    };
    for (const Token& t : tokens) {
        // The same tokens go through four message classes, since each builds its own text and any
        // of them could skip the masking.
        S_TServerAskServerConnect serverAsk;
        serverAsk.m_tokenBO = t.token;
        EXPECT_TRUE(serverAsk.ToString().contains(QStringLiteral("m_tokenBO(") + t.shown + QStringLiteral(")")))
            << serverAsk.ToString().toStdString();
        S_TServerConnect serverConnect;
        serverConnect.m_authorization = t.token;
        EXPECT_TRUE(serverConnect.ToString().contains(QStringLiteral("m_authorization(") + t.shown + QStringLiteral(")")))
            << serverConnect.ToString().toStdString();
        S_TServerAskConnect connect;
        connect.m_tokenBO = t.token;
        connect.m_authorization = t.token;
        EXPECT_TRUE(connect.ToString().contains(QStringLiteral("m_authorization(") + t.shown + QStringLiteral(")")));
        S_TSessionUpdateFromToken fromToken;
        fromToken.client_token = t.token;
        EXPECT_EQ(fromToken.ToString(), QStringLiteral("SESSION_UPDATE client_token(") + t.shown + QStringLiteral(") "));
    }

    S_TSessionUpdateByMaster master;
    master.m_password = QString::fromUtf8("p\xC3\xA4ss").toUtf8();
    const QString masterText = master.ToString();
    // Four characters but five UTF-8 bytes: the number shown is the byte length.
    EXPECT_TRUE(masterText.contains(QStringLiteral("m_password(5)"))) << masterText.toStdString();
    // Had the password itself been printed, its end would stand right before the closing bracket.
    EXPECT_FALSE(masterText.contains(QStringLiteral("ss)")));
}

TEST(SessionMessages, LogTextsNameTheMessage)
{
    S_TSessionConnect connect;
    connect.session_id = 0xAB;
    connect.error_id = 1;
    connect.slot_id = 5;
    // The id is printed in hex, the error by name with its code, and the slot in decimal.
    EXPECT_EQ(connect.ToString(),
              QStringLiteral("SESSION_CONNECT session_id(0xab) error_id(INFO_SESSION_FULL code(1)) slot_id(5) "));

    S_TSocketStatus status;
    status.socket_status = 2;
    status.socket_ipv4 = 0x7F000001;
    status.socket_port = 4242;
    EXPECT_EQ(status.GetStatusText(), status.ToString());
    // The address is printed from its highest byte down, the reverse of its order in the body. The
    // test compares only the start of the text, so the port and the value are left unchecked here.
    EXPECT_TRUE(status.ToString().startsWith(QStringLiteral("SOCKET_STATUS socket_status(2) socket_ipv4(127.0.0.1) ")))
        << status.ToString().toStdString();

    S_TSessionDescription description;
    description.name = kRoomName;
    description.m_reservedSlots = {1, 2};
    description.m_occupiedSlots = {3};
    const QString text = description.ToString();
    EXPECT_TRUE(text.contains(QStringLiteral("name(") + kRoomName + QStringLiteral(")")));
    // Slots are joined by commas without spaces, and the text ends with a space like the others in
    // this test.
    EXPECT_TRUE(text.contains(QStringLiteral("m_reservedSlots(1,2) m_occupiedSlots(3) ")));
}
