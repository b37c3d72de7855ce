// Contact messages: bodies byte by byte, round trips through the body codecs and the frame,
// counted lists at the edge of the body, and the contact list whose lists disagree.
#include "s_taddcontact.h"
#include "s_tcontactlist.h"
#include "s_tcontactmessage.h"
#include "s_tcontactstatus.h"
#include "s_tremovecontact.h"
#include "testsupport.h"
#include "tmessagefamilies.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>
#include <limits>

using namespace FrameTesting;

namespace {

std::vector<Case> ContactCases()
{
    // Each entry gives a label, the type code, the log name, the size without end marker, a flag
    // that is true where the body has a fixed length, a maker and, for some, the expected body in
    // hex.
    std::vector<Case> cases;
    // The size is 20 + 2 + 3 × (8 + 1 + 1) = 52. The body holds the count, then all ids, then all
    // first flags, then all second flags, not one record per contact.
    cases.push_back({"contact list three", 10, "CONTACT_LIST", 52, false, Make<S_TContactList>([](S_TContactList& m) {
                         m.m_contactIds = {1, 0xAB, kMax64};
                         m.m_firstFlags = {true, false, true};
                         m.m_secondFlags = {false, false, true};
                     }),
                     "0300" "0100000000000000" "ab00000000000000" "ffffffffffffffff" "010001" "000001"});
    cases.push_back({"contact list empty", 10, "CONTACT_LIST", 22, false, Make<S_TContactList>([](S_TContactList&) {}),
                     "0000"});
    cases.push_back({"add contact", 11, "ADD_CONTACT", 35, false, Make<S_TAddContact>([](S_TAddContact& m) {
                         m.m_contactId = 0xAB;
                         m.m_address = QStringLiteral("Ann");
                         m.m_pending = true;
                         m.m_blocked = false;
                     }),
                     "ab00000000000000" "0300416e6e" "01" "00"});
    // The text length counts UTF-8 bytes, not characters: ö takes two bytes and the euro sign
    // three, so seven characters make 10 bytes.
    cases.push_back({"add contact non-ascii", 11, "ADD_CONTACT", 32 + 10, false, Make<S_TAddContact>([](S_TAddContact& m) {
                         m.m_contactId = kMax64;
                         m.m_address = QString::fromUtf8("j\xC3\xB6rg@x\xE2\x82\xAC");  // 10 bytes
                         m.m_blocked = true;
                     })});
    cases.push_back({"add contact empty", 11, "ADD_CONTACT", 32, false,
                     Make<S_TAddContact>([](S_TAddContact& m) { m.m_pending = true; }),
                     "0000000000000000" "0000" "01" "00"});
    cases.push_back({"remove contact", 12, "REMOVE_CONTACT", 28, true,
                     Make<S_TRemoveContact>([](S_TRemoveContact& m) { m.m_contactId = 0x0102030405060708ULL; }),
                     "0807060504030201"});
    cases.push_back({"contact status", 13, "CONTACT_STATUS", 29, true, Make<S_TContactStatus>([](S_TContactStatus& m) {
                         m.m_contactId = 0xAB;
                         m.m_status = 3;
                     }),
                     "ab00000000000000" "03"});
    // The size is 20 + 3 × 8 + (2 + 2 × 8) + (2 + 2) + 1 = 67: three 8-byte fields, the counted
    // members, the counted text and the action byte.
    cases.push_back({"chat message", 14, "CHAT_MESSAGE", 67, false, Make<S_TContactMessage>([](S_TContactMessage& m) {
                         m.m_owner = 1;
                         m.m_chat = 2;
                         m.m_time = 1700000000000ULL;
                         m.m_members = {3, 4};
                         m.m_text = QStringLiteral("hi");
                         m.m_action = 0;
                     }),
                     "0100000000000000" "0200000000000000" "0068e5cf8b010000" "0200" "0300000000000000"
                     "0400000000000000" "02006869" "00"});
    // Each 8-byte field is at its maximum, and the text mixes 2-byte characters with punctuation
    // such as # and |, which has to pass through unchanged.
    cases.push_back({"chat message extremes", 14, "CHAT_MESSAGE", 49 + 8 + 11, false,
                     Make<S_TContactMessage>([](S_TContactMessage& m) {
                         m.m_owner = kMax64;
                         m.m_chat = kMax64;
                         m.m_time = kMax64;
                         m.m_members = {kMax64};
                         m.m_text = QString::fromUtf8("\xC3\xA9t\xC3\xA9 #|:|~");  // 11 bytes
                         m.m_action = 255;
                     })});
    cases.push_back({"chat message no member", 14, "CHAT_MESSAGE", 49, false,
                     Make<S_TContactMessage>([](S_TContactMessage& m) { m.m_action = 4; })});
    return cases;
}
}  // namespace

// Makes the cases above, which are local to this file, available to tests outside it.
std::vector<Case> MessageFamilies::Contact()
{
    return ContactCases();
}

TEST(ContactMessages, CreationDefaults)
{
    struct Default { quint16 code; quint32 size; };
    const Default defaults[] = {{10, 22}, {11, 32}, {12, 28}, {13, 29}, {14, 49}};
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.code);
        Message message(S_TMessage::CreateMessage(d.code));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetType(), d.code);
        EXPECT_EQ(message->GetSize(), d.size);
        // The size minus the 20-byte header is the body length. Each default body is all zeros, so
        // flags, counts and ids all start at zero.
        EXPECT_EQ(Body(*message), QByteArray(int(d.size) - 20, '\0'));
    }
}

TEST(ContactMessages, LogTexts)
{
    S_TAddContact add;
    add.m_contactId = 0xAB;
    add.m_address = QStringLiteral("Ann");
    S_TRemoveContact remove;
    remove.m_contactId = 0xAB;
    S_TContactStatus status;
    status.m_contactId = 0xAB;
    status.m_status = 3;
    S_TContactMessage chat;
    chat.m_owner = 1;
    chat.m_chat = 2;
    chat.m_members = {3, 4};
    S_TContactList list;
    list.m_contactIds = {0x10, 0xFF};
    list.m_firstFlags = {true, true};
    list.m_secondFlags = {false, false};

    EXPECT_EQ(add.ToString(), QStringLiteral("ADD_CONTACT 0xab Ann"));
    EXPECT_EQ(remove.ToString(), QStringLiteral("REMOVE_CONTACT 0xab"));
    EXPECT_EQ(status.ToString(), QStringLiteral("CONTACT_STATUS uid 0xab, status 3"));
    // Each id is written as a space, the hex value and a comma. That explains the double space
    // after the colon and the comma at the end.
    EXPECT_EQ(chat.ToString(), QStringLiteral("CHAT_MESSAGE , action 0, owner 0x1, chat 0x2, contact list :  0x3, 0x4,"));
    EXPECT_EQ(list.ToString(), QStringLiteral("CONTACT_LIST 0x10, 0xff,"));
    EXPECT_EQ(S_TContactList().ToString(), QStringLiteral("CONTACT_LIST"));

    // Twelve ids: only the first ten are shown.
    QString ten;
    list.m_contactIds.clear();
    chat.m_members.clear();
    for (quint64 id = 1; id <= 12; ++id) {
        // Multiples of 0x11 are easy to tell apart in the text: the tenth id is 0xaa and the
        // eleventh 0xbb, so a missing 0xbb proves the cut after ten. The flag lists stay at two
        // entries; the text does not depend on them.
        list.m_contactIds << id * 0x11;
        chat.m_members << id * 0x11;
        if (id <= 10) ten += QStringLiteral(" 0x") + QString::number(id * 0x11, 16) + QLatin1Char(',');
    }
    EXPECT_EQ(list.ToString(), QStringLiteral("CONTACT_LIST") + ten);
    EXPECT_EQ(chat.ToString(), QStringLiteral("CHAT_MESSAGE , action 0, owner 0x1, chat 0x2, contact list : ") + ten);
    EXPECT_FALSE(list.ToString().contains(QStringLiteral("0xbb")));
}

TEST(ContactMessages, ContactListWithUnequalListsWritesCountZero)
{
    S_TContactList list;
    list.m_contactIds = {1, 2, 3};
    list.m_firstFlags = {true, true, true};
    list.m_secondFlags = {true, true};
    // The size must already treat disagreeing lists as empty, 20 + 2 = 22, because the writer puts
    // a count of zero and nothing behind it.
    EXPECT_EQ(list.GetSize(), 22u);
    TestSupport::TakeLogLines();
    // The message is still written, with an error in the log, so the receiver gets a valid empty
    // list and not a broken frame.
    const QByteArray frame = Frame(list);
    ASSERT_EQ(frame.size(), 24);
    EXPECT_EQ(Plain(frame).mid(20, 2).toHex(), QByteArray("0000"));
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(),
                         QStringLiteral("S_TContactList::ChildToByte() bad param - different list size")));
    // It reads back as an empty list.
    int result = -1;
    Message read = ReadOneFrame(frame, nullptr, &result);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(dynamic_cast<S_TContactList*>(read.get())->m_contactIds.isEmpty());

    // A third second flag makes the lists agree again and the same object is written in full: 22 +
    // 3 × 10 = 52, and 54 with the end marker.
    list.m_secondFlags << false;
    EXPECT_EQ(list.GetSize(), 52u);
    EXPECT_EQ(Frame(list).size(), 54);
}

TEST(ContactMessages, CountedIdsPastTheEndFailTheRead)
{
    int result = 0;
    // Two ids announced, the flags of the second one missing.
    Message read = ReadBody(10, Le16(2) + QByteArray(16 + 3, '\x01'), &result);
    // Two contacts need 16 bytes of ids and 4 of flags. Only 19 follow the count, so the read
    // fails and no ids are kept, not even those whose bytes were present.
    EXPECT_EQ(result, kFieldFailed);
    EXPECT_TRUE(dynamic_cast<S_TContactList*>(read.get())->m_contactIds.isEmpty());
    read = ReadBody(10, Le16(0xFFFF), &result);
    EXPECT_EQ(result, kFieldFailed);

    // A chat whose members run past the end.
    read = ReadBody(14, QByteArray(24, '\0') + Le16(3) + QByteArray(16, '\x02'), &result);
    EXPECT_EQ(result, kFieldFailed);
    EXPECT_TRUE(dynamic_cast<S_TContactMessage*>(read.get())->m_members.isEmpty());

    TestSupport::TakeLogLines();
    QByteArray frame = RawFrame(14, QByteArray(24, '\0') + Le16(0xFFFF) + QByteArray(8, '\x02'));
    S_TMessage* out = nullptr;
    // Through the full reader the same fault gives result 3, and the bad frame is removed from the
    // buffer, so it cannot block the messages behind it.
    EXPECT_EQ(S_TMessage::ReadFromByte(frame, out, nullptr), 3);
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TMessage::ReadFromByte() Data error ID : 14")));
}

TEST(ContactMessages, ChatMemberIdZeroIsSkipped)
{
    S_TContactMessage chat;
    chat.m_owner = 1;
    chat.m_chat = 2;
    chat.m_members = {0, 9};
    chat.m_text = QStringLiteral("hi");
    // The sender counts and writes the zero id like any other: 49 + 2 × 8 + 2 = 67. It is dropped
    // when reading, which makes the received message 8 bytes smaller, 59.
    EXPECT_EQ(chat.GetSize(), 67u);
    int result = -1;
    Message read = ReadOneFrame(Frame(chat), nullptr, &result);
    ASSERT_EQ(result, 0);
    auto* received = dynamic_cast<S_TContactMessage*>(read.get());
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->m_members, QVector<quint64>({9}));
    EXPECT_EQ(received->m_text, QStringLiteral("hi"));
    EXPECT_EQ(received->GetSize(), 59u);
}

TEST(ContactMessages, ContactStatusAndFlagsReadBack)
{
    S_TContactStatus status;
    status.m_contactId = 0xAB;
    status.m_status = 3;
    int result = -1;
    Message read = ReadOneFrame(Frame(status), nullptr, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(dynamic_cast<S_TContactStatus*>(read.get())->m_status, 3);

    // Any non-zero flag byte reads as true.
    Message add = ReadBody(11, QByteArray(8, '\0') + Le16(0) + QByteArray("\x80\x02", 2), &result);
    EXPECT_EQ(result, 32);
    EXPECT_TRUE(dynamic_cast<S_TAddContact*>(add.get())->m_pending);
    EXPECT_TRUE(dynamic_cast<S_TAddContact*>(add.get())->m_blocked);
}

TEST(ContactMessages, OverlongTextIsRefused)
{
    S_TAddContact add;
    // The text length is a 16-bit field, so 65536 is the first length that does not fit. The
    // writer returns no bytes at all instead of a shortened text.
    add.m_address = QString(65536, QLatin1Char('a'));
    TestSupport::TakeLogLines();
    EXPECT_TRUE(Frame(add).isEmpty());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), QStringLiteral("ID : 11")));
}
