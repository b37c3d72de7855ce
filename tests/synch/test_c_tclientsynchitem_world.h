#pragma once
// The world of the item exchange's tests: the item world (controller, managers, renderer
// view, "Main" running but not started), the GUI recorded, the local user kLocal at slot 0,
// and channel 0 a fake connection under a real logical client, so that every request sent
// is kept. Answers reach the exchange through the message emitter, read back from their
// frame bytes as a channel would hand them over.
#include "../items/c_titemworld.h"
#include "c_tclientsynchitem.h"
#include "c_tfakechannelslot.h"
#include "c_trecordingadmingui.h"
#include "c_tserversmanagerprobe.h"
#include "c_tsynchitem.h"
#include "c_ttestclock.h"
#include "i_tmessageemitter.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "titemrecord.h"

#include <QtEndian>

#include <memory>

class C_TExchangeWorld : public C_TItemWorld
{
protected:
    static constexpr quint64 kLocal = 0x1A2B;
    static constexpr quint64 kOther = 0x3C4D;
    static constexpr quint64 kThird = 0x5E6F;

    void SetUp() override
    {
        C_TItemWorld::SetUp();
        if (HasFatalFailure()) return;
        m_main->AttachGUI(&m_gui);
        m_channel.SetUserID(kLocal);
        m_channel.SetUserSlot(0);
        m_logicalSlot.Open();
        m_synch = C_TClientSynchItem::GetInstance();
        ASSERT_NE(m_synch, nullptr);
        TakeEvents();
        Log();
    }
    void TearDown() override
    {
        m_fileSlot.Close();
        m_logicalSlot.Close();
    }
    // Channel 4 as a second fake connection under its own logical client.
    void OpenFileChannel()
    {
        m_fileSlot.Open();
    }
    void CloseLogicalChannel() { m_logicalSlot.Close(); }

    // The message as a channel delivers it: written to its frame, read back, emitted.
    static void Deliver(S_TMessage& message, quint64 sender)
    {
        message.m_senderId = sender;
        std::unique_ptr<S_TMessage> read(S_TMessage::CreateMessageFromByte(S_TMessage::ToByte(&message), 0));
        ASSERT_NE(read, nullptr) << "type " << message.GetType();
        I_TMessageEmitter::Get()->Emit(read.get());
    }

    QList<S_TMessage*> Sent(quint16 type, const C_TFakeChannel* channel = nullptr) const
    {
        QList<S_TMessage*> out;
        for (S_TMessage* m : (channel ? channel : &m_channel)->m_sent)
            if (m->GetType() == type) out << m;
        return out;
    }
    template <class T>
    T* LastSent(quint16 type) const
    {
        const QList<S_TMessage*> all = Sent(type);
        return all.isEmpty() ? nullptr : dynamic_cast<T*>(all.last());
    }
    void ClearSent()
    {
        qDeleteAll(m_channel.m_sent);
        m_channel.m_sent.clear();
    }

    // Events of the types given, posted since the last call, as (type, item, value).
    struct S_TSeen
    {
        int type;
        quint32 item;
        quint64 value;
        bool operator==(const S_TSeen& o) const { return type == o.type && item == o.item && value == o.value; }
    };
    QList<S_TSeen> Posted(const QList<int>& types = {})
    {
        QList<S_TSeen> out;
        for (const TEvent& e : TakeEvents())
            if (types.isEmpty() || types.contains(e.m_type)) out << S_TSeen{e.m_type, e.m_itemId, e.m_userId};
        return out;
    }
    QList<TEvent> Dispatched() const { return Events()->GetDispatched(); }

    // An item list [u8 3][u16 count][per item: u16 length + record], count as given.
    static QByteArray ItemList(const QList<QByteArray>& records, int count = -1)
    {
        QByteArray out(1, char(3));
        AppendU16(out, quint16(count < 0 ? records.size() : count));
        for (const QByteArray& r : records) {
            AppendU16(out, quint16(r.size()));
            out += r;
        }
        return out;
    }
    static QByteArray BigArray(const QByteArray& bytes)
    {
        QByteArray out(4, '\0');
        qToLittleEndian<quint32>(quint32(bytes.size()), out.data());
        return out + bytes;
    }
    static QByteArray ShortArray(const QByteArray& bytes)
    {
        QByteArray out;
        AppendU16(out, quint16(bytes.size()));
        return out + bytes;
    }
    static void AppendU16(QByteArray& out, quint16 value)
    {
        char b[2];
        qToLittleEndian<quint16>(value, b);
        out.append(b, 2);
    }

    // The full record of a free-standing item (no manager), as a peer would write it.
    QByteArray PeerRecord(quint32 id, quint64 owner, const QString& mark, const QString& className = QStringLiteral("Card"),
                          quint32 parent = 50)
    {
        C_TItem peer(nullptr, id);
        // Written as the local user's, then handed to the owner the record names.
        peer.TryAcquire(kLocal);
        peer.SetType(1);
        peer.SetClass(className);
        peer.SetParentID(parent);
        Texts(&peer, kMarkProperty, {mark});
        peer.TryAcquire(owner);
        return peer.SerializeFullRecord();
    }
    static QString Mark(const C_TItem* item)
    {
        QString out;
        if (const C_TProperty* p = item ? item->FindProperty(kMarkProperty) : nullptr) p->GetString(0, out);
        return out;
    }
    static constexpr quint16 kMarkProperty = 300;

    C_TScopedTestClock m_clock;
    C_TRecordingAdminGUI m_gui;
    C_TFakeChannelSlot m_logicalSlot{TChannel::kLogical};
    C_TFakeChannelSlot m_fileSlot{TChannel::kFile};
    C_TFakeChannel& m_channel = m_logicalSlot.Channel();
    C_TFakeChannel& m_fileChannel = m_fileSlot.Channel();
    C_TClientSynchItem* m_synch = nullptr;
};
