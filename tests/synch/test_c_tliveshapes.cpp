// Two real clients (tests/synch/driver) with "DragFixture" at one table of the room-server
// peer, both defining the script subclasses Sprite.Card and Linkline.Link before any item is
// made: a sprite of class Card that A makes and changes reaches B as a Card with A's shared
// values and without A's local magnet step, a text keeps its accented text and its window,
// and an unanchored link line is deleted with its child by its owner's release only.
#include "driver/c_tlivescriptfixture.h"

#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_taskremoveitem.h"
#include "s_taskupdateitem.h"

#include <QJsonArray>

namespace test_c_tliveshapes {

constexpr int kAskAcquire = S_TAskAcquire::kType;
constexpr int kAskAddItem = S_TAskAddItem::kType;
constexpr int kAskUpdateItem = S_TAskUpdateItem::kType;
constexpr int kRemoveItem = S_TAskRemoveItem::kType;

// The subclasses, as each client defines them before the first item: a Card counts its
// OnCreate, OnUpdate and OnDelete per item and notes each; a Link notes its OnDelete.
const char kShapeClasses[] = R"(
Card = OLK.Sprite.Card
CARD_COUNTS = {}
for _, name in ipairs({'OnCreate', 'OnUpdate', 'OnDelete'}) do
  Card[name] = function(self)
    local id = self:GetID()
    CARD_COUNTS[id] = CARD_COUNTS[id] or {OnCreate = 0, OnUpdate = 0, OnDelete = 0}
    CARD_COUNTS[id][name] = CARD_COUNTS[id][name] + 1
    OLK.Test.Note(name .. ' ' .. id)
  end
end
function Card:IsCard() return true end
function CardCount(id, name) return CARD_COUNTS[id] and CARD_COUNTS[id][name] or 0 end
function OLK.Linkline.Link:OnDelete() OLK.Test.Note('LinkDelete ' .. self:GetID()) end
return 'defined'
)";

class LiveShapes : public C_TLiveScriptFixture
{
protected:
    void SetUp() override
    {
        C_TLiveScriptFixture::SetUp();
        if (HasFatalFailure()) return;
        for (C_TDriverProcess* d : Drivers())
            ASSERT_EQ(Lua(*d, QLatin1String(kShapeClasses)), "defined") << d->Name().toStdString();
    }

    // The chunk run on the driver, then the peer's receipt of count more messages of that type.
    C_TDriverProcess::S_TAnswer Ask(C_TDriverProcess& d, const QString& chunk, int type, int count = 1)
    {
        return Request(d, C_TDriverProcess::LuaLine(chunk), type, count);
    }
    // The item ids of the REMOVE_ITEM frames from that index on, in arrival order.
    QList<quint32> Removed(int from)
    {
        QList<quint32> ids;
        const QList<QJsonObject> frames = m_peer.Frames(kRemoveItem);
        for (int i = from; i < frames.size(); ++i)
            ids << quint32(frames[i].value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_itemID")).toVariant().toUInt());
        return ids;
    }
};

// A Card sprite and a text made by A under scene 0, as B sees them (a client drops a shared
// item that gets no scene object).
TEST_F(LiveShapes, ASpriteOfClassCardAndATextReachTheOtherClientWithTheirSharedValues)
{
    // 1. A's Card with its picture and a local magnet step.
    const C_TDriverProcess::S_TAnswer made = Ask(m_a,
        QStringLiteral("s = OLK.Sprite.Card(0, true) s:SetClass('Card') TSetParent(s:GetID(), %1) "
                       "s:SetBitmap(Bitmap(DRAG_PICTURE)) s:SetMagnetStepX(20) return s:GetID()")
            .arg(kScene),
        kAskAddItem);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 n = made.Word(1).toUInt();
    ASSERT_GE(n, 3355443u) << made.m_line.toStdString();
    ASSERT_TRUE(m_b.Item(n).m_exists);
    ASSERT_GE(Expect(m_b, 0, Note("OnCreate", n)), 0);

    // 2. Its publication gave the new sprite up (only lines and flag-11 items stay their
    //    creator's, as the link line of the next case does): A takes it, then writes its
    //    alpha in a later frame.
    const int a2 = m_a.NoteCount();
    Ask(m_a, QStringLiteral("s:Acquire(1)"), kAskAcquire);
    ASSERT_GE(Expect(m_a, a2, Note("OnAcquire", n, QStringLiteral("1 ") + A())), 0);
    Ask(m_a, QStringLiteral("s:SetAlpha(128)"), kAskUpdateItem);
    ASSERT_TRUE(Sync());
    const QString picture = m_a.Command(QStringLiteral("picture")).Word(0);
    EXPECT_EQ(Lua(m_b, QStringLiteral("local o = T_Item_%1 return o:IsCard(), o:GetClass(), o:GetAlpha(), o:GetBitmapID(), "
                                      "o:GetMagnetStepX()")
                           .arg(n)),
              QStringLiteral("true Card 128 %1 0").arg(picture).toStdString())
        << "B's object is a Card with A's shared values; the magnet step stayed on A";
    EXPECT_EQ(Lua(m_a, QStringLiteral("return s:GetMagnetStepX(), s:GetAlpha()")), "20 128");
    EXPECT_EQ(Lua(m_b, QStringLiteral("return CardCount(%1, 'OnCreate')").arg(n)), "1");
    EXPECT_GE(std::stoi(Lua(m_b, QStringLiteral("return CardCount(%1, 'OnUpdate')").arg(n))), 1);

    // 3. A's text, accented, with a window of one line.
    const C_TDriverProcess::S_TAnswer text = Ask(m_a,
        QStringLiteral("t = OLK.Text(0, true) TSetParent(t:GetID(), %1) t:SetFont(Font('Serif_12', 0)) t:SetText('h\u00e9llo') t:SetRange(1, 1) "
                       "return t:GetID()")
            .arg(kScene),
        kAskAddItem);
    ASSERT_TRUE(text.m_ok) << text.m_line.toStdString();
    const quint32 t = text.Word(1).toUInt();
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(m_b.Item(t).m_exists);
    EXPECT_EQ(Lua(m_b, QStringLiteral("local o = rawget(_G, 'T_Item_%1') or OLK.Text(%1, true) "
                                      "return o:GetText(), o:GetNbLine()")
                           .arg(t)),
              "h\xc3\xa9llo 1");
}

// An unanchored link line of class Link with a Card child: B's release deletes nothing; A's
// deletes the child, then the line, on both clients.
TEST_F(LiveShapes, AnUnanchoredLinkLineIsDeletedByItsOwnersReleaseOnly)
{
    const C_TDriverProcess::S_TAnswer made = Ask(m_a,
        QStringLiteral("LINK = OLK.Linkline.Link(0, true) LINK:SetClass('Link') TSetParent(LINK:GetID(), %1) "
                       "CHILD = OLK.Sprite.Card(0, true) CHILD:SetClass('Card') TSetParent(CHILD:GetID(), LINK:GetID()) "
                       "CHILD:SetBitmap(Bitmap(DRAG_PICTURE)) "
                       "return LINK:GetID(), CHILD:GetID()")
            .arg(kScene),
        kAskAddItem, 2);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 line = made.Word(1).toUInt();
    const quint32 child = made.Word(2).toUInt();
    ASSERT_GE(line, 3355443u) << made.m_line.toStdString();
    ASSERT_GE(child, 3355443u) << made.m_line.toStdString();
    for (C_TDriverProcess* d : Drivers()) {
        ASSERT_TRUE(d->Item(line).m_exists) << d->Name().toStdString();
        ASSERT_TRUE(d->Item(child).m_exists) << d->Name().toStdString();
        EXPECT_EQ(d->Item(child).m_parent, line) << d->Name().toStdString();
    }
    EXPECT_EQ(Lua(m_b, QStringLiteral("return rawget(_G, 'T_Item_%1') ~= nil, T_Item_%1:GetAnchor()").arg(line)), "true nil");

    EXPECT_EQ(Lua(m_a, QStringLiteral("return LINK:GetOwner()")), AText()) << "the line is A's";
    // 1. B may not write A's line: its release is the ordinary one, and nothing is removed.
    const int removedBefore = m_peer.Frames(kRemoveItem).size();
    EXPECT_EQ(Lua(m_b, QStringLiteral("T_Item_%1:Release() return 'released'").arg(line)), "released");
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Removed(removedBefore), QList<quint32>()) << "B sent no REMOVE_ITEM";
    for (C_TDriverProcess* d : Drivers()) {
        EXPECT_TRUE(d->Item(line).m_exists) << d->Name().toStdString();
        EXPECT_TRUE(d->Item(child).m_exists) << d->Name().toStdString();
    }

    // 2. A's release deletes the child, then the line, everywhere.
    const int b2 = m_b.NoteCount();
    Ask(m_a, QStringLiteral("LINK:Release()"), kRemoveItem, 2);
    EXPECT_EQ(Removed(removedBefore), (QList<quint32>{child, line})) << "REMOVE_ITEM for the child, then the line";
    EXPECT_GE(Expect(m_b, b2, Note("OnDelete", child)), 0);
    EXPECT_GE(Expect(m_b, b2, QStringLiteral("LinkDelete %1").arg(line)), 0);
    ASSERT_TRUE(Sync());
    for (C_TDriverProcess* d : Drivers()) {
        EXPECT_FALSE(d->Item(line).m_exists) << d->Name().toStdString();
        EXPECT_FALSE(d->Item(child).m_exists) << d->Name().toStdString();
    }
}

}  // namespace test_c_tliveshapes
