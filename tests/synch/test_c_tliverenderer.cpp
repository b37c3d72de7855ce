// Two real clients (tests/synch/driver) with "DragFixture" at one table of the room-server
// peer: B finds A's shared sprite under the pointer through "Renderer" and keeps the list that
// "FindNObjects" gave; once the room removes the item, the kept element reads as nil and B
// goes on running.
#include "driver/c_tlivescriptfixture.h"
#include "s_taskadditem.h"
#include "s_taskremoveitem.h"

namespace test_c_tliverenderer {

constexpr int kAskAddItem = S_TAskAddItem::kType;
constexpr int kRemoveItem = S_TAskRemoveItem::kType;
constexpr quint32 kTopScene = 65;

class LiveRenderer : public C_TLiveScriptFixture
{
protected:
    C_TDriverProcess::S_TAnswer Ask(C_TDriverProcess& d, const QString& chunk, int type)
    {
        return Request(d, C_TDriverProcess::LuaLine(chunk), type);
    }
    int Closes()
    {
        int closes = 0;
        for (const QJsonObject& r : m_peer.Records())
            if (r.value(QStringLiteral("event")).toString() == QLatin1String("close")) ++closes;
        return closes;
    }
};

TEST_F(LiveRenderer, AKeptListReadsNilOnceTheRoomRemovesItsItem)
{
    // 1. A's shared sprite under the top scene's item, at its centre.
    const C_TDriverProcess::S_TAnswer made = Ask(m_a,
        QStringLiteral("s = OLK.Sprite(0, true) TSetParent(s:GetID(), %1) s:SetBitmap(Bitmap(DRAG_PICTURE)) "
                       "s:SetSize(100, 100) s:SetPos(0, 0, 10) return s:GetID()")
            .arg(kTopScene),
        kAskAddItem);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 n = made.Word(1).toUInt();
    ASSERT_GE(n, 3355443u) << made.m_line.toStdString();
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(m_b.Item(n).m_exists);

    // 2. B finds it at its screen point and keeps the list of what lies there.
    const int from = m_b.NoteCount();
    ASSERT_EQ(Lua(m_b, QStringLiteral("r = OLK.Renderer() local p = r:GetScene()[16]:SceneToScreen(0, 0) X, Y = p:GetX(), p:GetY() "
                                      "local o = r:FindObject(X, Y, -1, nil, -1, 0) OLK.Test.Note('found ' .. tostring(o and o:GetID())) "
                                      "l = r:FindNObjects(-1, X, Y, -1, nil, -1, 0) OLK.Test.Note('count ' .. l:lenght()) return 'kept'")),
              "kept");
    ASSERT_GE(Expect(m_b, from, QStringLiteral("found %1").arg(n)), 0);
    ASSERT_GE(Expect(m_b, from, QStringLiteral("count 1")), 0);

    // 3. A deletes it; B has applied the frame that carries the removal (Request syncs).
    Request(m_a, QStringLiteral("delete %1").arg(n), kRemoveItem);
    ASSERT_FALSE(m_b.Item(n).m_exists);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Lua(m_b, QStringLiteral("return tostring(l[1] == nil), l:lenght(), tostring(r:FindObject(X, Y, -1, nil, -1, 0))")),
              "true 1 nil");

    // 4. B goes on: it answers, and none of the clients' channels closed.
    EXPECT_TRUE(m_b.Command(QStringLiteral("status")).m_ok);
    EXPECT_EQ(Closes(), 0);
}

}  // namespace test_c_tliverenderer
