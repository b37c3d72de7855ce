// An item over the real logical channel: the Card item leaves as ASK_ADD_ITEM, the room-server
// peer reads it with its own codec, and its RET_ADD_ITEM, taken from the message emitter,
// reads into a fresh item whose full record is the one sent.
#include "c_titemworld.h"
#include "c_tprocotolservermanager.h"
#include "c_troomserverpeer.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "i_tserversmanager.h"
#include "s_taskadditem.h"
#include "s_tretadditem.h"
#include "tchannels.h"
#include "titemrecordsamples.h"
#include "tconcretemanagers.h"

#include <QJsonArray>

namespace {
constexpr quint32 kChannelCard = 3355443;
constexpr quint64 kChannelOwner = 0x0102030405060708;

class C_TAddedItems : public I_TMessageReceiver
{
public:
    void ReceiveMessage(S_TMessage* message) override
    {
        // The package's referencer goes out too: only the card's record is kept.
        if (auto* ret = dynamic_cast<S_TRetAddItem*>(message); ret && ret->m_buff.size() > 4) {
            const QByteArray& b = ret->m_buff;
            const quint32 id = quint8(b[1]) | quint32(quint8(b[2])) << 8 | quint32(quint8(b[3])) << 16
                               | quint32(quint8(b[4])) << 24;
            if (id == kChannelCard) m_records << b;
        }
    }
    QList<QByteArray> m_records;
};
}  // namespace

class ItemChannel : public C_TItemWorld
{
};

TEST_F(ItemChannel, TheCardGoesToThePeerAndComesBack)
{
    // Built while the package has not started: a free shared item is writable then.
    C_TItem* card = Make(kChannelCard, 1, 0, "Card");
    card->SetFlag(4, true);
    card->SetZone(3);
    card->SetParentID(50);
    Floats(card, 8, {100, 50});
    card->Lock(0x0A);
    card->TryAcquire(kChannelOwner);
    ASSERT_EQ(card->SerializeFullRecord(), TItemRecordSamples::Card());

    C_TProcotolServerManager* servers = ConcreteServersManager();
    C_TRoomServerPeer peer;
    // Logical frames every 60 ms, as the room servers send them.
    ASSERT_TRUE(peer.Start({QStringLiteral("--frame-ms"), QStringLiteral("60")})) << peer.ErrorText().toStdString();
    for (int c : {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile})
        servers->SetServerConfig(c, QStringLiteral("127.0.0.1"), peer.Ports(c));
    auto tick = [&](const std::function<bool()>& condition) {
        return C_TRoomServerPeer::WaitUntil([&] {
            servers->Update(true);
            servers->UpdateSequencers(true);
            return condition();
        });
    };
    ASSERT_TRUE(servers->ConnectAll(false));
    ASSERT_TRUE(servers->Authenticate(QStringLiteral("token-of-a")));
    ASSERT_TRUE(tick([&] { return servers->AreAllInTable() && !servers->IsFirstDescription(); }));


    C_TAddedItems added;
    I_TMessageEmitter::Get()->Subscribe(&added, S_TRetAddItem::kType);
    S_TAskAddItem ask;
    ask.m_item = static_cast<I_TSerialize*>(card);
    ASSERT_TRUE(servers->TSendMessage(&ask));
    const bool answered = tick([&] { return !added.m_records.isEmpty(); });
    I_TMessageEmitter::Get()->Unsubscribe(&added);
    QStringList events;
    for (const QJsonObject& record : peer.Records())
        events << record.value("event").toString() + ":" + QString::number(record.value("type").toInt());
    ASSERT_TRUE(answered) << events.join(' ').toStdString();

    QJsonObject seen;
    for (const QJsonObject& record : peer.Records())
        if (record.value("event").toString() == "item"
            && record.value("item").toObject().value("id").toInt() == int(kChannelCard))
            seen = record;
    const QJsonObject item = seen.value("item").toObject();
    EXPECT_EQ(item.value("id").toInt(), int(kChannelCard));
    EXPECT_EQ(item.value("type").toInt(), 1);
    EXPECT_EQ(item.value("class").toString(), "Card");
    EXPECT_EQ(item.value("owner").toString(), QString::number(kChannelOwner));
    const QJsonObject size = item.value("properties").toArray()[0].toObject();
    EXPECT_EQ(size.value("id").toInt(), 8);
    EXPECT_EQ(size.value("property").toObject().value("values").toArray(), (QJsonArray{100.0, 50.0}));
    EXPECT_TRUE(seen.value("same").toBool());

    C_TItem back(m_manager, 0);
    ASSERT_TRUE(back.Deserialize(added.m_records.first()));
    EXPECT_EQ(back.SerializeFullRecord(), TItemRecordSamples::Card());
    servers->DisconnectAll();
    peer.Stop();
}
