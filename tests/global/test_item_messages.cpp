// Item synchronisation and dispatch messages: creation defaults, bodies byte by byte,
// round trips through the frame, clones, bounds, and the item-carrying messages' ownership
// and sizing rules.
#include "c_tsynchitem.h"
#include "s_tackalltable.h"
#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_taskinittable.h"
#include "s_tasklock.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tallchat.h"
#include "s_talltable.h"
#include "s_tallzone.h"
#include "s_tbuffmessage.h"
#include "s_tdispatchmessage.h"
#include "s_tendinittable.h"
#include "s_tforceacquire.h"
#include "s_titemmessage.h"
#include "s_tretacquire.h"
#include "s_tretadditem.h"
#include "s_tretlock.h"
#include "s_tretrelease.h"
#include "s_tretremoveitem.h"
#include "s_trettrychangeitem.h"
#include "s_tretupdateitem.h"
#include "testsupport.h"
#include "tmessagefamilies.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>
#include <limits>
#include <typeindex>

using namespace FrameTesting;

namespace {
constexpr quint32 kMax32 = std::numeric_limits<quint32>::max();


// Casts a message and records a test failure if the type is wrong. The failure does not stop the
// test and null is returned, so a caller that dereferences the result at once relies on the type
// being right.
template <typename T>
T* As(S_TMessage* message)
{
    T* typed = dynamic_cast<T*>(message);
    EXPECT_NE(typed, nullptr) << "code " << (message ? message->GetType() : -1);
    return typed;
}

// A plain item of exactly size record bytes (31 at least): item 3355443 owned by user 5;
// from 35 bytes on, one data block of the given fill makes up the rest, below that a name.
void FillItem(C_TSynchItem& item, int size, int fill = 1)
{
    // An item with just an id and an owner serializes to 31 bytes, the smallest record. A size
    // below that still gives 31.
    item.SetID(3355443);
    item.Acquire(5);
    // A data block costs 4 bytes besides its content, so a record is 35 bytes plus the data. Size
    // 40 stores 5 bytes; sizes 32 to 34 are too small for a block and use 1 to 3 letters of name.
    if (size >= 35)
        item.SetData(7, QByteArray(size - 35, char(fill)));
    else if (size > 31)
        item.SetName(QString(size - 31, QLatin1Char('n')));
}

// Gives the record bytes of an item filled by FillItem(). The tests compare items by these bytes.
QByteArray Record(int size, int fill = 1)
{
    C_TSynchItem item;
    FillItem(item, size, fill);
    return item.Serialize();
}

// An item the message owns, as a reader or a sender handing it over would leave it.
void GiveItem(S_TMessage* message, const QByteArray& record)
{
    S_TItemMessage* m = As<S_TItemMessage>(message);
    if (!m) return;
    C_TSynchItem* item = new C_TSynchItem();
    // A record that does not parse fails the test here, but the item is still handed over so that
    // it is released with the message.
    EXPECT_TRUE(item->Deserialize(record));
    m->m_item = item;
    // The flag makes the message delete the item. It must be set only for items created with new,
    // never for one on the stack.
    m->m_mustDelete = true;
}

}  // namespace

// ---- factory and creation defaults

TEST(ItemMessages, CreationDefaultsByCode)
{
    // One row for each code: the exact class, the first word of the log text, the size without end
    // marker, and the body a fresh message writes.
    struct Row
    {
        quint16 code;
        std::type_index type;
        const char* name;
        quint32 size;
        const char* body;
    };
    const Row rows[] = {
        {100, typeid(S_TDispatchMessage), "DISPATCH_MESSAGE", 26, "00000000 00 ff"},
        {102, typeid(S_TForceAcquire), "ASK_ACQUIRE", 30, "00000000 00000000 0000"},
        {103, typeid(S_TAskAcquire), "ASK_ACQUIRE", 30, "00000000 00000000 0000"},
        {104, typeid(S_TRetAcquire), "RET_ACQUIRE", 27, "00000000 00 0000"},
        {105, typeid(S_TAskRelease), "ASK_RELEASE", 22, "0000"},
        {106, typeid(S_TRetRelease), "RET_RELEASE", 26, "0000 00000000"},
        {107, typeid(S_TAskLock), "S_TAskLock", 24, "00000000"},
        {108, typeid(S_TAskUnlock), "S_TAskUnlock", 24, "00000000"},
        {109, typeid(S_TRetLock), "S_TRetLock", 26, "00000000 0000"},
        {110, typeid(S_TAskAddItem), "ASK_ADD_ITEM", 22, "0000"},
        {111, typeid(S_TRetAddItem), "RET_ADD_ITEM", 22, "0000"},
        {112, typeid(S_TAskUpdateItem), "ASK_UPDATE_ITEM", 26, "0000 00000000"},
        {113, typeid(S_TRetUpdateItem), "RET_UPDATE_ITEM", 26, "0000 00000000"},
        {114, typeid(S_TAskRemoveItem), "REMOVE_ITEM", 24, "00000000"},
        {115, typeid(S_TRetRemoveItem), "ASK_REMOVE_ITEM", 24, "00000000"},
        {116, typeid(S_TAskInitTable), "ASK_INIT_TABLE", 20, ""},
        {117, typeid(S_TAllTable), "ALL_TABLE", 24, "00000000"},
        {118, typeid(S_TAckAllTable), "ACK_ALL_TABLE", 20, ""},
        {119, typeid(S_TEndInitTable), "END_INIT_TABLE", 20, ""},
        {120, typeid(S_TAllZone), "ALL_ZONE", 24, "00000000"},
        {121, typeid(S_TAllChat), "ALL_CHAT", 24, "00000000"},
        {122, typeid(S_TAskTryChangeItem), "ASK_UPDATE_ITEM", 26, "0000 00000000"},
        {123, typeid(S_TRetTryChangeItem), "RET_UPDATE_ITEM", 26, "0000 00000000"},
        {140, typeid(S_TAskAddItem), "ASK_ADD_ITEM", 22, "0000"},
        {141, typeid(S_TRetAddItem), "RET_ADD_ITEM", 22, "0000"},
        {142, typeid(S_TAskRemoveItem), "REMOVE_RES", 24, "00000000"},
        {143, typeid(S_TRetRemoveItem), "ASK_REMOVE_ITEM", 24, "00000000"},
    };
    // Codes 140 to 143 reuse the classes of 110, 111, 114 and 115, so the object has to remember
    // its code; checking the class alone would not notice a wrong one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Message m(S_TMessage::CreateMessage(row.code));
        ASSERT_NE(m, nullptr);
        // typeid compares the exact class. A dynamic_cast would also accept a derived class.
        EXPECT_EQ(std::type_index(typeid(*m)), row.type);
        EXPECT_EQ(m->GetType(), row.code);
        EXPECT_EQ(FirstWord(m->ToString()), QLatin1String(row.name));
        EXPECT_EQ(m->GetSize(), row.size);
        // Messages that carry an item keep the size after the first call, so the second call can
        // take another path and must give the same number.
        EXPECT_EQ(m->GetSize(), row.size) << "twice";
        EXPECT_EQ(Body(*m), Hex(row.body));
        const QByteArray frame = S_TMessage::ToByte(m.get());
        EXPECT_EQ(frame.size(), int(row.size) + 2);
        // The body starts behind the 20-byte header, and the last two bytes of the frame are the
        // end marker, which GetSize() does not count.
        EXPECT_EQ(Plain(frame).mid(20, int(row.size) - 20), Hex(row.body));
    }
    // Codes around them make nothing.
    for (int code : {99, 101, 124, 125, 139, 144, 145})
        EXPECT_FALSE(Message(S_TMessage::CreateMessage(quint16(code)))) << code;
}

TEST(ItemMessages, ArrayLengthFormByCode)
{
    // The array length is written in 4 bytes in the long form and in 2 in the short one. Which one
    // applies depends on the type, and both ends must agree or the fields behind the array shift.
    struct Row
    {
        quint16 code;
        bool longForm;
    };
    const Row rows[] = {{100, true}, {104, true}, {117, true}, {120, true}, {121, true},  {106, false},
                        {111, false}, {112, false}, {113, false}, {122, false}, {123, false}, {141, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        Message m(S_TMessage::CreateMessage(row.code));
        S_TBuffMessage* buff = As<S_TBuffMessage>(m.get());
        ASSERT_NE(buff, nullptr);
        EXPECT_EQ(buff->m_longForm, row.longForm);
        buff->m_buff = "A";
        // The single byte 0x41 makes the two forms easy to tell apart: 01000000 41 takes 5 bytes
        // and 0100 41 takes 3.
        const QByteArray body = Body(*m);
        EXPECT_EQ(body.left(row.longForm ? 5 : 3), row.longForm ? Hex("01000000 41") : Hex("0100 41"));
        // Read back with the same form: the array and what follows it.
        Message back(S_TMessage::CreateMessage(row.code));
        // ReadBody() returns the position after the last field counted from the start of the
        // message, so the 20 header bytes are added to the body length.
        EXPECT_EQ(ReadBody(*back, body), 20 + body.size());
        EXPECT_EQ(Fields(*back), Fields(*m));
    }
    // The base class uses the short form unless a derived type changes it: 20 + 2 + 3 = 25 bytes
    // for "xyz".
    S_TBuffMessage plain(7);
    EXPECT_FALSE(plain.m_longForm);
    plain.m_buff = "xyz";
    EXPECT_EQ(plain.GetSize(), 25u);
    EXPECT_EQ(Body(plain), Hex("0300 78797a"));
    EXPECT_EQ(plain.ToString(), QStringLiteral("BUFF_MESSAGE m_buff(size=3) "));
}

// ---- bodies

namespace {
// One or more cases per class and code, every field away from its default somewhere.
std::vector<Case> ItemCases()
{
    // The columns are those of the contact cases: label, code, log name, size, fixed-length flag,
    // maker and, where given, the body in hex.
    std::vector<Case> cases;
    cases.push_back({"dispatch chat line", 100, "DISPATCH_MESSAGE", 26 + 6, false,
                     Make<S_TDispatchMessage>([](S_TDispatchMessage& d) {
                         d.m_buff = QStringLiteral("héllo").toUtf8();
                         d.m_messageID = 1;
                         d.m_zone = 3;
                     }),
                     "06000000" "68c3a96c6c6f" "01" "03"});
    // 70000 bytes do not fit a 2-byte length, so this case needs the long form. The zone is 0
    // because its default is 255.
    cases.push_back({"dispatch max values", 100, "DISPATCH_MESSAGE", 26 + 70000, false,
                     Make<S_TDispatchMessage>([](S_TDispatchMessage& d) {
                         d.m_buff = Pattern(70000);
                         d.m_messageID = 255;
                         d.m_zone = 0;
                     })});
    cases.push_back({"forced acquire", 102, "ASK_ACQUIRE", 34, false, Make<S_TForceAcquire>([](S_TForceAcquire& a) {
                         a.m_frameID = 0x01020304;
                         a.m_time = kMax32;
                         a.m_itemsID = {3355443};
                     }),
                     "04030201" "ffffffff" "0100" "33333300"});
    cases.push_back({"acquire several", 103, "ASK_ACQUIRE", 46, false, Make<S_TAskAcquire>([](S_TAskAcquire& a) {
                         a.m_frameID = 77;
                         a.m_time = 250;
                         a.m_itemsID = {1, kMax32, 406008602, 1024};
                     })});
    cases.push_back({"acquire none", 103, "ASK_ACQUIRE", 30, false, Make<S_TAskAcquire>([](S_TAskAcquire& a) {
                         a.m_frameID = 1;
                         a.m_time = 2;
                     })});
    // The array is 8 bytes long and two ids follow, so the size is 27 + 8 + 2 × 4 = 43.
    cases.push_back({"ret acquire granted", 104, "RET_ACQUIRE", 43, false, Make<S_TRetAcquire>([](S_TRetAcquire& r) {
                         r.m_buff = Hex("0300 010203 0100 04");
                         r.m_OK = true;
                         r.m_itemsID = {5, 6};
                     })});
    cases.push_back({"ret acquire refused", 104, "RET_ACQUIRE", 31, false, Make<S_TRetAcquire>([](S_TRetAcquire& r) {
                         r.m_OK = false;
                         r.m_itemsID = {kMax32};
                     }),
                     "00000000" "00" "0100" "ffffffff"});
    cases.push_back({"release", 105, "ASK_RELEASE", 53, false,
                     Make<S_TAskRelease>([](S_TAskRelease& m) { GiveItem(&m, Record(31)); })});
    cases.push_back({"release no item", 105, "ASK_RELEASE", 22, false, Make<S_TAskRelease>([](S_TAskRelease&) {}),
                     "0000"});
    cases.push_back({"ret release", 106, "RET_RELEASE", 36, false, Make<S_TRetRelease>([](S_TRetRelease& r) {
                         r.m_buff = Pattern(10);
                         r.m_itemID = 406008602;
                     })});
    cases.push_back({"lock", 107, "S_TAskLock", 24, true,
                     Make<S_TAskLock>([](S_TAskLock& m) { m.m_itemID = kMax32; }), "ffffffff"});
    cases.push_back({"unlock", 108, "S_TAskUnlock", 24, true,
                     Make<S_TAskUnlock>([](S_TAskUnlock& m) { m.m_itemID = 1024; }), "00040000"});
    // Three lockers of 8 bytes give 26 + 24 = 50. The zero locker counts like the others.
    cases.push_back({"ret lock", 109, "S_TRetLock", 50, false, Make<S_TRetLock>([](S_TRetLock& r) {
                         r.m_itemID = 5;
                         r.m_lockers = {0xab, kMax64, 0};
                     })});
    cases.push_back({"ret lock none", 109, "S_TRetLock", 26, false,
                     Make<S_TRetLock>([](S_TRetLock& r) { r.m_itemID = 9; }), "09000000" "0000"});
    // The item record is written behind a 2-byte length, so the size is 20 + 2 + 200 = 222. The
    // maker gives the message its own item, which is deleted with it.
    cases.push_back({"add item", 110, "ASK_ADD_ITEM", 222, false,
                     Make<S_TAskAddItem>([](S_TAskAddItem& m) { GiveItem(&m, Record(200, 3)); })});
    // 65535 is the largest array the short form can announce; the next byte would be refused.
    cases.push_back({"ret add item", 111, "RET_ADD_ITEM", 22 + 65535, false,
                     Make<S_TRetAddItem>([](S_TRetAddItem& m) { m.m_buff = Pattern(65535); })});
    cases.push_back({"update item", 112, "ASK_UPDATE_ITEM", 126, false, Make<S_TAskUpdateItem>([](S_TAskUpdateItem& u) {
                         u.m_buff = Pattern(100);
                         u.m_itemID = 3355444;
                     })});
    cases.push_back({"ret update item", 113, "RET_UPDATE_ITEM", 27, false,
                     Make<S_TRetUpdateItem>([](S_TRetUpdateItem& u) {
                         u.m_buff = Hex("5a");
                         u.m_itemID = 7;
                     }),
                     "0100" "5a" "07000000"});
    cases.push_back({"remove item", 114, "REMOVE_ITEM", 24, true,
                     Make<S_TAskRemoveItem>([](S_TAskRemoveItem& m) { m.m_itemID = 3355443; })});
    cases.push_back({"ret remove item", 115, "ASK_REMOVE_ITEM", 24, true,
                     Make<S_TRetRemoveItem>([](S_TRetRemoveItem& m) { m.m_itemID = 12; })});
    cases.push_back({"ask init table", 116, "ASK_INIT_TABLE", 20, true, Make<S_TAskInitTable>([](S_TAskInitTable&) {}),
                     ""});
    cases.push_back({"all table", 117, "ALL_TABLE", 32, false,
                     Make<S_TAllTable>([](S_TAllTable& m) { m.m_buff = Hex("00000000 00000000"); }),
                     "08000000" "0000000000000000"});
    cases.push_back({"ack all table", 118, "ACK_ALL_TABLE", 20, true, Make<S_TAckAllTable>([](S_TAckAllTable&) {}), ""});
    cases.push_back({"end init table", 119, "END_INIT_TABLE", 20, true,
                     Make<S_TEndInitTable>([](S_TEndInitTable&) {}), ""});
    cases.push_back({"all zone", 120, "ALL_ZONE", 1024, false,
                     Make<S_TAllZone>([](S_TAllZone& m) { m.m_buff = Pattern(1000); })});
    // The text has 19 characters, but à takes two bytes in UTF-8, so the size is 24 + 20 = 44.
    cases.push_back({"all chat", 121, "ALL_CHAT", 44, false, Make<S_TAllChat>([](S_TAllChat& m) {
                         m.m_buff = QStringLiteral("Ann: bonjour à tous").toUtf8();
                     })});
    cases.push_back({"try change", 122, "ASK_UPDATE_ITEM", 31, false,
                     Make<S_TAskTryChangeItem>([](S_TAskTryChangeItem& u) {
                         u.m_buff = Pattern(5);
                         u.m_itemID = 8;
                     })});
    cases.push_back({"ret try change", 123, "RET_UPDATE_ITEM", 32, false,
                     Make<S_TRetTryChangeItem>([](S_TRetTryChangeItem& u) {
                         u.m_buff = Pattern(6);
                         u.m_itemID = 9;
                     })});
    // The code is passed on here because the class would otherwise be created with its usual code,
    // 110.
    cases.push_back({"add resource", 140, "ASK_ADD_ITEM", 53, false,
                     Make<S_TAskAddItem>(140, [](S_TAskAddItem& m) { GiveItem(&m, Record(31, 2)); })});
    cases.push_back({"ret add resource", 141, "RET_ADD_ITEM", 26, false,
                     Make<S_TRetAddItem>(141, [](S_TRetAddItem& m) { m.m_buff = Pattern(4); })});
    cases.push_back({"remove resource", 142, "REMOVE_RES", 24, true,
                     Make<S_TAskRemoveItem>(142, [](S_TAskRemoveItem& m) { m.m_itemID = 77; }), "4d000000"});
    cases.push_back({"ret remove resource", 143, "ASK_REMOVE_ITEM", 24, true,
                     Make<S_TRetRemoveItem>(143, [](S_TRetRemoveItem& m) { m.m_itemID = kMax32; })});
    return cases;
}
}  // namespace

// Hands the cases, which are local to this file, to tests outside it.
std::vector<Case> MessageFamilies::Item()
{
    return ItemCases();
}

TEST(ItemMessages, SizesOfFilledMessages)
{
    S_TDispatchMessage dispatch;
    dispatch.m_buff = "hi";
    EXPECT_EQ(dispatch.GetSize(), 28u);

    S_TAskAcquire acquire;
    EXPECT_EQ(acquire.GetSize(), 30u);
    acquire.m_itemsID = {1, 2};
    // Each id adds 4 bytes: 30 + 2 × 4 = 38. The written frame has 2 more for the end marker.
    EXPECT_EQ(acquire.GetSize(), 38u);
    EXPECT_EQ(S_TMessage::ToByte(&acquire).size(), 40);

    S_TRetLock lock;
    lock.m_lockers = {1, 2};
    EXPECT_EQ(lock.GetSize(), 42u);

    S_TAskRelease release;
    C_TSynchItem item;
    FillItem(item, 31);
    // The message only borrows this stack item: its delete flag is left false, so its destructor
    // leaves the item alone.
    release.m_item = &item;
    EXPECT_EQ(release.GetSize(), 53u);
    EXPECT_EQ(S_TMessage::ToByte(&release).size(), 55);

    S_TAllTable table;
    table.m_buff = Pattern(8);
    EXPECT_EQ(table.GetSize(), 32u);

    S_TRetAcquire ret;
    ret.m_buff = Pattern(3);
    ret.m_itemsID = {1, 2, 3};
    // The 3-byte array and the three 4-byte ids are added to the empty size: 27 + 3 + 12 = 42.
    EXPECT_EQ(ret.GetSize(), 27u + 3 + 12);
}

TEST(ItemMessages, ExactBodies)
{
    S_TRetAcquire ret;
    ret.m_OK = true;
    ret.m_itemsID = {5};
    // The fields follow in a fixed order: the 4-byte array length, the flag, the 2-byte id count
    // and then the ids. The array is empty, so the flag comes right behind its length.
    EXPECT_EQ(Body(ret), Hex("00000000 01 0100 05000000"));

    S_TRetRelease release;
    // The short form puts 2 length bytes in front of the 10 data bytes, so the item id starts at
    // offset 12 and the body is 2 + 10 + 4 = 16 bytes.
    release.m_buff = Pattern(10);
    release.m_itemID = 0x0A0B0C0D;
    const QByteArray body = Body(release);
    ASSERT_EQ(body.size(), 16);
    EXPECT_EQ(body.left(2), Hex("0a00"));
    EXPECT_EQ(body.mid(2, 10), Pattern(10));
    EXPECT_EQ(body.mid(12), Hex("0d0c0b0a"));

    S_TAskAcquire acquire;
    acquire.m_frameID = 0x01020304;
    acquire.m_time = 0x0A0B0C0D;
    acquire.m_itemsID = {7, kMax32};
    EXPECT_EQ(Body(acquire), Hex("04030201 0d0c0b0a 0200 07000000 ffffffff"));

    S_TRetLock lock;
    lock.m_itemID = 9;
    // The lockers are 8-byte ids behind a 2-byte count, while the item id in front has 4 bytes.
    lock.m_lockers = {0xab, 0x0102030405060708ull};
    EXPECT_EQ(Body(lock), Hex("09000000 0200 ab00000000000000 0807060504030201"));

    S_TDispatchMessage dispatch;
    dispatch.m_buff = "hi";
    dispatch.m_messageID = 1;
    dispatch.m_zone = 3;
    EXPECT_EQ(Body(dispatch), Hex("02000000 6869 01 03"));

    S_TAskUpdateItem update;
    update.m_buff = "ab";
    update.m_itemID = 0x11223344;
    EXPECT_EQ(Body(update), Hex("0200 6162 44332211"));

    // Code 142 changes the type and the log name but not the body, which is the bare item id as
    // with code 114.
    S_TAskRemoveItem remove(142);
    remove.m_itemID = 0x01020304;
    EXPECT_EQ(Body(remove), Hex("04030201"));
}

TEST(ItemMessages, LogNamesAndFields)
{
    // For this class the name depends on the code, REMOVE_RES for 142 and REMOVE_ITEM for 114.
    // Some names are shared by several classes, so a log name does not identify a class.
    EXPECT_EQ(FirstWord(S_TAskRemoveItem(142).ToString()), QStringLiteral("REMOVE_RES"));
    EXPECT_EQ(FirstWord(S_TAskRemoveItem(114).ToString()), QStringLiteral("REMOVE_ITEM"));
    EXPECT_EQ(FirstWord(S_TRetRemoveItem(143).ToString()), QStringLiteral("ASK_REMOVE_ITEM"));
    EXPECT_EQ(FirstWord(S_TAskAddItem(140).ToString()), QStringLiteral("ASK_ADD_ITEM"));
    EXPECT_EQ(FirstWord(S_TRetAddItem(141).ToString()), QStringLiteral("RET_ADD_ITEM"));

    S_TAskAcquire acquire;
    acquire.m_frameID = 12;
    acquire.m_time = 40;
    EXPECT_TRUE(acquire.ToString().contains(QStringLiteral("m_frameID(12)")));
    EXPECT_TRUE(acquire.ToString().contains(QStringLiteral("m_time(40)")));
    EXPECT_TRUE(acquire.ToString().contains(QStringLiteral("m_itemsID empty ")));
    acquire.m_itemsID = {5, 6};
    EXPECT_TRUE(acquire.ToString().contains(QStringLiteral("m_itemsID[0]=5")));
    EXPECT_TRUE(acquire.ToString().contains(QStringLiteral("m_itemsID[1]=6")));
    // The marker for an empty list must disappear once ids are listed, so a log line never shows
    // both.
    EXPECT_FALSE(acquire.ToString().contains(QStringLiteral("empty")));

    S_TDispatchMessage dispatch;
    dispatch.m_messageID = 2;
    EXPECT_TRUE(dispatch.ToString().contains(QStringLiteral("m_messageID(2)")));

    // GetSize() has not been called, so the text shows the size as not computed; the item is not
    // owned either.
    S_TItemMessage base(105);
    EXPECT_EQ(base.ToString(), QStringLiteral("-ITEM_MESSAGE m_sizeCompute(false) m_mustDelete(false) "));
}

// ---- reading stays inside the body

TEST(ItemMessages, CountedListsPastTheBodyFailTheRead)
{
    // This local struct hides the Case type used by the tables above, inside this test only.
    struct Case
    {
        const char* label;
        quint16 code;
        const char* body;
    };
    // Each body ends before its fields do. The first announces c800, 200 ids or 800 bytes, with 3
    // bytes left; the second needs 8 bytes for two ids and has 7.
    const Case cases[] = {
        {"acquire: 200 ids over 3 bytes", 103, "01000000 02000000 c800 010203"},
        {"acquire: 2 ids over 7 bytes", 102, "01000000 02000000 0200 01000000 020000"},
        {"acquire: count cut", 103, "01000000 02000000 02"},
        {"ret acquire: 1 id missing", 104, "00000000 01 0100"},
        {"ret acquire: no ok byte", 104, "00000000"},
        {"ret lock: 3 lockers over 2", 109, "05000000 0300 0100000000000000 0200000000000000"},
        {"ret release: id cut", 106, "0000 070000"},
        {"update: id missing", 112, "0200 6162"},
        {"dispatch: zone missing", 100, "00000000 01"},
        {"lock: id cut", 107, "0100"},
        {"remove: empty body", 114, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Message fresh(S_TMessage::CreateMessage(c.code));
        const QJsonObject before = Fields(*fresh);
        Message m(S_TMessage::CreateMessage(c.code));
        EXPECT_EQ(ReadBody(*m, Hex(c.body)), kFieldFailed);
        // Counted lists keep their defaults: nothing is taken from a list that is not there.
        if (auto a = dynamic_cast<S_TAskAcquire*>(m.get())) {
            EXPECT_TRUE(a->m_itemsID.isEmpty());
        }
        if (auto r = dynamic_cast<S_TRetAcquire*>(m.get())) {
            EXPECT_TRUE(r->m_itemsID.isEmpty());
        }
        if (auto r = dynamic_cast<S_TRetLock*>(m.get())) {
            EXPECT_TRUE(r->m_lockers.isEmpty());
        }

        // Behind a real header the frame is refused as a data error and removed alone.
        S_TRawBody raw(c.code, Hex(c.body));
        // A sound message is placed behind the broken one, with an id that can be recognised, to
        // show that reading goes on at the right byte.
        S_TAskLock next;
        next.m_itemID = 99;
        QByteArray buffer = S_TMessage::ToByte(&raw) + S_TMessage::ToByte(&next);
        // The log is emptied first because the direct ReadBody() call above may already have added
        // lines.
        TestSupport::TakeLogLines();
        ReadOutcome first = Read(buffer);
        EXPECT_EQ(first.result, 3);
        EXPECT_TRUE(HasError(TestSupport::TakeLogLines(),
                             QStringLiteral("S_TMessage::ReadFromByte() Data error ID : ") + QString::number(c.code)));
        ReadOutcome second = Read(buffer);
        ASSERT_EQ(second.result, 0);
        // Getting 99 here means exactly one frame was removed: neither a byte of the good message
        // was lost nor one of the bad message left over.
        EXPECT_EQ(As<S_TAskLock>(second.message.get())->m_itemID, 99u);
    }
}

TEST(ItemMessages, ImpossibleArrayLengthsReadOnlyTheLengthField)
{
    // The array stays empty and the next field is read right after the length field.
    S_TRetAcquire ret;
    // The length claims 4294967295 bytes and only 7 remain. The reader takes it as no array and
    // continues behind the 4 length bytes with the flag 01, the count 1 and the id 9.
    const QByteArray retBody = Hex("ffffffff 01 0100 09000000");
    // All 11 body bytes are consumed, so the read ends at 31, even though the announced length was
    // impossible.
    EXPECT_EQ(ReadBody(ret, retBody), 20 + retBody.size());
    EXPECT_TRUE(ret.m_buff.isEmpty());
    EXPECT_TRUE(ret.m_OK);
    EXPECT_EQ(ret.m_itemsID, QVector<quint32>({9}));

    S_TRetRelease release;
    // The short form behaves the same way: ffff is skipped and the item id follows at once, ending
    // at 20 + 2 + 4 = 26.
    EXPECT_EQ(ReadBody(release, Hex("ffff 07000000")), 26);
    EXPECT_TRUE(release.m_buff.isEmpty());
    EXPECT_EQ(release.m_itemID, 7u);

    S_TDispatchMessage dispatch;
    EXPECT_EQ(ReadBody(dispatch, Hex("00000000 02 04")), 26);
    EXPECT_TRUE(dispatch.m_buff.isEmpty());
    EXPECT_EQ(dispatch.m_messageID, 2);
    EXPECT_EQ(dispatch.m_zone, 4);

    // An empty item record leaves the message without an item.
    S_TAskRelease askRelease;
    EXPECT_EQ(ReadBody(askRelease, Hex("0000")), 22);
    EXPECT_EQ(askRelease.m_item, nullptr);
    // The record length says 5 but 2 bytes follow. Only the length field is consumed, 20 + 2 = 22,
    // and the message stays without an item.
    EXPECT_EQ(ReadBody(askRelease, Hex("0500 0102")), 22);
    EXPECT_EQ(askRelease.m_item, nullptr);

    // Bytes left between the last field and the end marker are accepted.
    S_TAskLock lock;
    // The read ends at 24, behind the item id; the two extra bytes are not counted.
    EXPECT_EQ(ReadBody(lock, Hex("05000000 eeee")), 24);
    EXPECT_EQ(lock.m_itemID, 5u);
}

// ---- writers stay inside their buffer

TEST(ItemMessages, WritersRefuseWhatTheirLengthsCannotSay)
{
    S_TAskAcquire acquire;
    // The id count is a 2-byte field, so 65536 would wrap to zero. The writer refuses the message
    // instead of sending a wrong count.
    acquire.m_itemsID = QVector<quint32>(65536, 1);
    TestSupport::TakeLogLines();
    EXPECT_TRUE(S_TMessage::ToByte(&acquire).isEmpty());
    QStringList lines = TestSupport::TakeLogLines();
    EXPECT_TRUE(HasError(lines, QStringLiteral("S_TAskAcquire::ChildToByte() too many item ids: 65536")));
    acquire.m_itemsID.resize(65535);
    // The same object can be written once its list fits: 30 + 4 × 65535 + 2 = 262172 bytes. A
    // refusal leaves no lasting mark on it.
    EXPECT_EQ(S_TMessage::ToByte(&acquire).size(), 30 + 4 * 65535 + 2);

    S_TRetLock lock;
    // The limit is on the number of lockers, not on their bytes, so the wider 8-byte ids do not
    // change it.
    lock.m_lockers = QVector<quint64>(65536, 1);
    EXPECT_TRUE(S_TMessage::ToByte(&lock).isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TRetLock::ChildToByte() too many lockers: 65536")));

    S_TRetAcquire ret;
    ret.m_itemsID = QVector<quint32>(65536, 1);
    EXPECT_TRUE(S_TMessage::ToByte(&ret).isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(), QStringLiteral("S_TRetAcquire::ChildToByte() too many item ids: 65536")));

    // A short array over 65535 bytes is refused; the long form carries it.
    S_TAskUpdateItem update;
    update.m_buff = Pattern(65536);
    EXPECT_TRUE(S_TMessage::ToByte(&update).isEmpty());
    lines = TestSupport::TakeLogLines();
    // Only the presence of an error is checked here, not its text or how many lines were logged.
    EXPECT_GE(CountErrors(lines), 1);
    S_TAllTable table;
    table.m_buff = Pattern(65536);
    // One byte more than the short form can carry goes through in the long one: 24 + 65536 + 2 =
    // 65562 bytes.
    EXPECT_EQ(S_TMessage::ToByte(&table).size(), 24 + 65536 + 2);
}

// ---- item-carrying messages

TEST(ItemMessages, PlainItemReadsAndWritesItsRecord)
{
    C_TSynchItem item;
    EXPECT_EQ(item.GetSerializedSize(), 31u);
    EXPECT_FALSE(item.Deserialize(QByteArray()));
    EXPECT_TRUE(item.Deserialize(Record(40)));
    EXPECT_EQ(item.Serialize(), Record(40));
    EXPECT_EQ(item.GetSerializedSize(), 40u);
    // Three bytes cannot be a record, as the smallest has 31. The item must not be changed by a
    // read that fails, or a damaged message would wipe a good item.
    EXPECT_FALSE(item.Deserialize("abc"));
    EXPECT_EQ(item.Serialize(), Record(40)) << "a refused record keeps the previous state";
    // Clone() returns the serializable base type, so the cast below checks that the real class is
    // kept.
    std::unique_ptr<I_TSerialize> copy(item.Clone());
    ASSERT_NE(dynamic_cast<C_TSynchItem*>(copy.get()), nullptr);
    // The source is changed after cloning; if both shared their data, the copy would change as
    // well.
    item.SetData(7, "changed");
    EXPECT_EQ(copy->Serialize(), Record(40));
}

TEST(ItemMessages, SenderKeepsItsItem)
{
    // The item lives outside the inner block, so it can still be checked after the message that
    // used it is destroyed.
    C_TSynchItem item;
    FillItem(item, 31);
    {
        S_TAskAddItem add;
        add.m_item = &item;
        EXPECT_FALSE(add.m_mustDelete);
        // The size is worked out on the first GetSize() call and kept from then on. From that
        // moment the item must keep its size until the message is written.
        EXPECT_FALSE(add.IsSizeComputed());
        EXPECT_EQ(add.GetSize(), 53u);
        EXPECT_TRUE(add.IsSizeComputed());
        EXPECT_EQ(add.ToString(), QStringLiteral("ASK_ADD_ITEM m_sizeCompute(true) m_mustDelete(false) "));
        // 1f00 is the record length, 31, in little-endian order, and the record follows directly.
        EXPECT_EQ(Body(add), Hex("1f00") + Record(31));
    }
    // The message is gone, the sender's item is not.
    EXPECT_EQ(item.Serialize(), Record(31));
}

TEST(ItemMessages, ReceivedMessageOwnsTheItemItRead)
{
    C_TSynchItem item;
    FillItem(item, 40);
    S_TAskRelease sent;
    sent.m_item = &item;
    QByteArray buffer = S_TMessage::ToByte(&sent);
    ReadOutcome read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    S_TAskRelease* received = As<S_TAskRelease>(read.message.get());
    ASSERT_NE(received->m_item, nullptr);
    // The received item is a new object and not the sender's. That lets the message own it, with
    // m_mustDelete set, while the sender keeps its own.
    EXPECT_NE(received->m_item, &item);
    EXPECT_TRUE(received->m_mustDelete);
    EXPECT_NE(dynamic_cast<C_TSynchItem*>(received->m_item), nullptr);
    EXPECT_EQ(received->m_item->Serialize(), Record(40));

    // Reading again replaces the owned item.
    EXPECT_EQ(ReadBody(*received, Hex("1f00") + Record(31)), 53);
    ASSERT_NE(received->m_item, nullptr);
    EXPECT_EQ(received->m_item->Serialize(), Record(31));
    // The size follows the new record, 22 + 31 = 53, and not the earlier 40-byte one, which would
    // give 62.
    EXPECT_EQ(received->GetSize(), 53u);
}

TEST(ItemMessages, CloneOwnsACloneOfTheItem)
{
    C_TSynchItem item;
    FillItem(item, 31);
    S_TAskRelease source;
    source.m_item = &item;
    {
        Message copy(S_TMessage::Clone(&source));
        S_TAskRelease* release = As<S_TAskRelease>(copy.get());
        ASSERT_NE(release->m_item, nullptr);
        EXPECT_NE(release->m_item, &item);
        // The clone must own its item even though the source only borrows one, because it may
        // outlive the sender's item.
        EXPECT_TRUE(release->m_mustDelete);
        EXPECT_EQ(release->m_item->Serialize(), Record(31));
        EXPECT_EQ(S_TMessage::ToByte(copy.get()), S_TMessage::ToByte(&source));
    }
    // The clone has been destroyed by now and took only its own copy of the item with it.
    EXPECT_EQ(source.m_item, &item);
    EXPECT_EQ(item.Serialize(), Record(31));

    // A received message's item survives the copy's destruction too.
    QByteArray buffer = S_TMessage::ToByte(&source);
    ReadOutcome read = Read(buffer);
    ASSERT_EQ(read.result, 0);
    // This pointer is borrowed from read.message and stays valid only as long as read keeps that
    // message.
    I_TSerialize* const received = As<S_TItemMessage>(read.message.get())->m_item;
    Message copy(S_TMessage::Clone(read.message.get()));
    EXPECT_NE(As<S_TItemMessage>(copy.get())->m_item, received);
    copy.reset();
    EXPECT_EQ(received->Serialize(), Record(31));

    // A clone of a message without an item has none.
    S_TAskRelease empty;
    Message emptyCopy(S_TMessage::Clone(&empty));
    EXPECT_EQ(As<S_TItemMessage>(emptyCopy.get())->m_item, nullptr);
    // With no item there is nothing to delete, so the ownership flag stays false.
    EXPECT_FALSE(As<S_TItemMessage>(emptyCopy.get())->m_mustDelete);
}

TEST(ItemMessages, ItemChangedAfterSizingIsRefused)
{
    C_TSynchItem item;
    FillItem(item, 40);
    S_TAskRelease release;
    release.m_item = &item;
    // The item has 5 data bytes, so its record is 40 bytes and the message 22 + 40 = 62. This call
    // fixes the size for the writes below.
    ASSERT_EQ(release.GetSize(), 62u);
    // The size is kept, so the item's growth does not show in it.
    item.SetData(7, QByteArray(6, 1));
    EXPECT_EQ(release.GetSize(), 62u);
    TestSupport::TakeLogLines();
    EXPECT_TRUE(S_TMessage::ToByte(&release).isEmpty());
    QStringList lines = TestSupport::TakeLogLines();
    EXPECT_TRUE(HasError(lines, QStringLiteral("S_TItemMessage::ChildToByte() item changed after its size was taken: 41 bytes instead of 40, type 105")))
        << lines.join(QString()).toStdString();
    // One error comes from the item message and names the two sizes; the other comes from
    // ToByte().
    EXPECT_GE(CountErrors(lines), 2) << "ToByte names the refused frame too";

    // Shrinking is refused the same way.
    item.SetData(7, QByteArray(4, 1));
    EXPECT_TRUE(S_TMessage::ToByte(&release).isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(),
                         QStringLiteral("S_TItemMessage::ChildToByte() item changed after its size was taken: 39 bytes instead of 40, type 105")));

    // Back to the size taken, the frame is written.
    item.SetData(7, QByteArray(5, 9));
    EXPECT_EQ(S_TMessage::ToByte(&release).size(), 64);
}

TEST(ItemMessages, ItemRecordOverShortArrayIsRefused)
{
    C_TSynchItem item;
    FillItem(item, 65536);
    S_TAskAddItem add(140);
    add.m_item = &item;
    // GetSize() reports the oversized record without objecting; the limit of the 2-byte record
    // length is applied only when the message is written.
    EXPECT_EQ(add.GetSize(), 22u + 65536);
    TestSupport::TakeLogLines();
    EXPECT_TRUE(S_TMessage::ToByte(&add).isEmpty());
    EXPECT_TRUE(HasError(TestSupport::TakeLogLines(),
                         QStringLiteral("S_TItemMessage::ChildToByte() item record too large: 65536 bytes, type 140")));

    // A block of 65535 - 35 = 65500 bytes makes the record exactly 65535 bytes, the most the
    // length field can express.
    item.SetData(7, QByteArray(65535 - 35, 1));
    // A new message is needed because the first one has kept its size of 22 + 65536 and would
    // refuse the smaller record as changed.
    S_TAskAddItem fits(140);
    fits.m_item = &item;
    EXPECT_EQ(S_TMessage::ToByte(&fits).size(), 22 + 65535 + 2);
}
