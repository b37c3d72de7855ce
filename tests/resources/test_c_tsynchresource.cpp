// The synchronised form of a resource: entry 0 with kind and location, the item record's
// bytes, its copy, and reading it back from any bytes a peer may send.
#include "c_tresourceremotefile.h"
#include "c_tsynchresource.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <memory>

TEST(SynchResourceForm, EntryZeroWithoutAnOwner)
{
    C_TSynchResource form(6, 6);
    EXPECT_EQ(form.GetID(), 0u);
    EXPECT_EQ(form.GetOwner(), 0u);
    EXPECT_EQ(form.GetZone(), 1);
    EXPECT_EQ(form.GetResType(), 6);
    EXPECT_EQ(form.GetResLocation(), 6);
    EXPECT_EQ(form.GetData(0), QByteArray::fromHex("0606"));
    EXPECT_EQ(form.GetDataCount(), 1);

    form.SetResType(9, 0);
    EXPECT_EQ(form.GetOwner(), 0u);
    EXPECT_EQ(form.GetData(0), QByteArray::fromHex("0900"));
    EXPECT_EQ(form.GetResType(), 9);
    EXPECT_EQ(form.GetResLocation(), 0);

    // An owned form keeps its owner.
    ASSERT_TRUE(form.Acquire(42));
    form.SetResType(1, 4);
    EXPECT_EQ(form.GetOwner(), 42u);
    EXPECT_EQ(form.GetData(0), QByteArray::fromHex("0104"));
}

TEST(SynchResourceForm, RemoteFileRecordBytes)
{
    C_TResourceRemoteFile remote(nullptr);
    remote.SetID(3355443);
    std::unique_ptr<C_TSynchResource> form(remote.ToSynchItem(5));
    ASSERT_NE(form, nullptr);
    const QByteArray bytes = form->Serialize();
    EXPECT_EQ(bytes.toHex(), QByteArray("03 33333300 00 0000 0000 0500000000000000 0000 0000 01 00000000 0100 0000 0200 0606 0000").replace(" ", ""));
    EXPECT_EQ(bytes.size(), 37);
    EXPECT_EQ(form->GetSerializedSize(), 37u);

    // Read back: the type and location come from entry 0.
    C_TSynchResource read(0, 0);
    ASSERT_TRUE(read.Deserialize(bytes));
    EXPECT_EQ(read.GetID(), 3355443u);
    EXPECT_EQ(read.GetOwner(), 5u);
    EXPECT_EQ(read.GetResType(), 6);
    EXPECT_EQ(read.GetResLocation(), 6);
    EXPECT_EQ(read.Serialize(), bytes);
}

TEST(SynchResourceForm, CopyKeepsTheResourceFields)
{
    C_TSynchResource form(1, 4);
    form.SetID(3355444);
    ASSERT_TRUE(form.Acquire(7));
    form.SetParentID(3355443);
    form.SetData(1, QByteArray::fromHex("0100"));
    form.SetClass("ignored");
    std::unique_ptr<C_TSynchResource> copy(form.Clone());
    C_TSynchResource* resource = copy.get();
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetID(), 3355444u);
    EXPECT_EQ(resource->GetOwner(), 7u);
    EXPECT_EQ(resource->GetParentID(), 3355443u);
    EXPECT_EQ(resource->GetResType(), 1);
    EXPECT_EQ(resource->GetResLocation(), 4);
    EXPECT_EQ(resource->GetData(0), QByteArray::fromHex("0104"));
    EXPECT_EQ(resource->GetData(1), QByteArray::fromHex("0100"));
    EXPECT_EQ(resource->GetClass(), QString());
}

// Entry 0 as a peer may send it: missing, short, long, or with any byte values.
TEST(SynchResourceForm, EntryZeroFromAnyBytes)
{
    struct S_Case
    {
        const char* entryHex;  // nullptr: no entry 0
        int type;
        int location;
    };
    const S_Case cases[] = {
        {nullptr, 0, 0}, {"", 0, 0}, {"01", 0, 0}, {"0104", 1, 4}, {"ffff", 255, 255}, {"0a07aa", 10, 7},
    };
    for (const S_Case& c : cases) {
        C_TSynchItem sender;
        sender.SetID(3355445);
        ASSERT_TRUE(sender.Acquire(3));
        if (c.entryHex) sender.SetData(0, QByteArray::fromHex(c.entryHex));
        C_TSynchResource read(1, 4);
        ASSERT_TRUE(read.Deserialize(sender.Serialize()));
        const char* what = c.entryHex ? c.entryHex : "none";
        EXPECT_EQ(read.GetResType(), c.type) << what;
        EXPECT_EQ(read.GetResLocation(), c.location) << what;
    }
}

// Every prefix of a valid record reads without a crash; only the whole record is taken.
TEST(SynchResourceForm, CutAtEveryLength)
{
    C_TSynchResource form(1, 4);
    form.SetID(3355446);
    ASSERT_TRUE(form.Acquire(11));
    form.SetData(1, QByteArray::fromHex("0a00") + QByteArray("pics/a.png"));
    form.SetData(2, QByteArray(18, '\x01'));
    const QByteArray bytes = form.Serialize();
    for (int n = 0; n < bytes.size(); ++n) {
        C_TSynchResource read(0, 0);
        EXPECT_FALSE(read.Deserialize(bytes.left(n))) << n;
    }
    C_TSynchResource read(0, 0);
    EXPECT_TRUE(read.Deserialize(bytes));
    EXPECT_EQ(read.GetResType(), 1);
}
