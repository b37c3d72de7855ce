#pragma once
#include "tslot.h"
#include "c_tmutexlocker.h"
#include "i_tmessagereceiver.h"
#include "i_tnetworkserver.h"
#include "i_tserversmanager.h"
#include "s_tsessionstate.h"
#include "tchannels.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <atomic>

class C_TItem;
class I_TSequencerClient;
class I_TSessionText;
class S_TMessage;
class S_TNewUserDescription;
class S_TSessionDescription;
class S_TUserInformations;

// The one object through which the client reaches the room servers of the current session:
// per channel (0 logical, 1 audio, 2 video, 3 reserved, 4 file) one connection with its own
// thread and one channel client, the routing of outgoing messages, the update of the channels
// from the controller's tick, and the local client's identity as one record backed by the
// records of its connections. The session half keeps what the servers said of the session.
//
// Threads: every operation runs on the GUI thread but TSendMessage, which the media engines
// also call from their threads (m_sendsInUse keeps a channel alive meanwhile). m_channelMutex
// guards the connection
// pointers while connections are created, deleted, sent through or inspected; the media
// clients are also entered from their connections' threads, which is why a media channel's
// connection (and so its thread) goes before its client.
class C_TProcotolServerManager : public I_TServersManager, public I_TMessageReceiver
{
public:
    static constexpr qint64 kSendPeriodMs = 40;
    // The manager's own state (GetConnectionState), a numbering apart from a connection's
    // TConnectionStatus.
    enum E_ConnectionState : qint32 {
        kServersDisconnected = 1,
        kServersConnected = 3,
    };
    static constexpr quint32 kEndCodeTimeOver = 13;

    C_TProcotolServerManager();
    ~C_TProcotolServerManager() override;
    C_TProcotolServerManager(const C_TProcotolServerManager&) = delete;
    C_TProcotolServerManager& operator=(const C_TProcotolServerManager&) = delete;

    // ---- routing ------------------------------------------------------------------------
    // 70 to every open connection directly, 180 to channel 2, 170 to channel 1, the rest to
    // channel 0 through its client. The caller keeps the message.
    bool TSendMessage(S_TMessage* message) override;

    // ---- channels -----------------------------------------------------------------------
    // Channels 0 to 4: host as IPv4 text (0 when it does not parse) and ports; an open
    // channel's connection is reconfigured at once.
    void SetServerConfig(int channel, const QString& host, const QList<quint16>& ports) override;
    // The session key (hexadecimal text) the back end gave for the session; empty for a
    // session without AES.
    void SetSessionKey(const QByteArray& hexKey) override { m_sessionKey = hexKey; }
    QByteArray GetSessionKey() const { return m_sessionKey; }
    bool ConnectAll(bool unplugged) override;
    bool Authenticate(const QString& token) override;
    bool DisconnectAll() override;
    bool DestroySession();
    void Reset();
    bool OnSessionLost();
    // True only while OnSessionLost runs.
    bool HasLostConnection() const;
    qint32 GetConnectionState() const { return m_connectionState; }
    void SetConnectionState(qint32 state) { m_connectionState = state; }
    void FlushChannels();
    bool AreAllInTable();
    void SendAckAllTable();
    // No range check beyond 0 to 4 (null outside).
    I_TNetworkServer* GetNetwork(int channel);
    I_TSequencerClient* GetSequencerClient(int channel);
    bool Update(bool sendStep);
    bool UpdateSequencers(bool sendStep);
    quint32 GetServerHost(int channel) const;
    QList<quint16> GetServerPorts(int channel) const;
    bool IsSessionEnded() const { return m_sessionEnded; }
    bool IsDisconnectedFlag() const { return m_disconnectedFlag; }
    bool IsConnecting() const { return m_connecting; }
    bool IsUnplugged() const { return m_unplugged; }

    // The session id of channel 0 in lower-case hexadecimal ("0" without one).
    QString GetSessionText() const;
    // Installs the text GetSessionText answers through (not owned); null: the id's own.
    static void SetSessionText(I_TSessionText* text);

    // ---- unused slots of the interface ----------------------------------------------------
    quint64 GetSessionConnectedClientID();
    quint64 GetSessionConnectedUserID();
    I_TClient* GetSessionConnectedClient(I_TClient* client);

    // ---- session half -------------------------------------------------------------------
    // Slot status values of the slot-status list and of the user items' property 36.
    static constexpr qint32 kSlotFree = TSlot::FREE;
    static constexpr qint32 kSlotReserved = TSlot::RESERVED;
    static constexpr qint32 kSlotOccupied = TSlot::OCCUPIED;
    static constexpr int kSlotCount = TSlot::kCount;
    // The room key; with a room item also property 30 (and 45).
    void SetRoomKey(const QString& key) override;
    QString GetRoomKey() const { return m_roomKey; }
    // The description's user count, at most 120. Any thread: the media senders ask it.
    qint32 GetConnectedUsers() const override { return m_connectedUsers.load(std::memory_order_relaxed); }
    // The number of occupied slots the last description listed.
    qint32 GetDescriptionListLength() const { return m_session.m_occupiedListLength; }
    void SetSessionToken(const QString& token) override { m_sessionToken = token; }
    QString GetSessionToken() const { return m_sessionToken; }
    void SetTimeOver() override { m_endCode = kEndCodeTimeOver; }
    quint32 GetEndCode() const { return m_endCode; }
    qint64 GetRoomOwnerID() const override { return m_ownerId; }
    // With a room item, property 35 = the owner's display name.
    void SetRoomOwnerID(qint64 id);
    qint32 GetMaxUser() const override { return m_maxUser; }
    // With a room item, 31 = the value, 38 = (value > 2), 45.
    void SetMaxUser(quint32 maxUser);
    qint32 GetDuration() const { return m_duration; }
    // With a room item and a logical client, 34 = the remaining seconds (and 45).
    void SetDuration(qint32 seconds);
    bool IsFirstDescription() const { return m_firstDescription; }
    // The last description as received (nothing before the first); the room takes its
    // settings from it.
    const S_TSessionState& GetSessionState() const { return m_session; }
    qint32 GetSpareValue() const { return m_spareValue; }
    void SetSpareValue(qint32 value) { m_spareValue = value; }
    QByteArray GetSpareBytes() const { return m_spareBytes; }
    void SetSpareBytes(const QByteArray& bytes) { m_spareBytes = bytes; }
    QByteArray* GetSecondSpareBytes() { return &m_secondSpareBytes; }
    // 255 for an id no user description gave.
    quint8 GetUserSlot(quint64 userId) const override;
    QString GetUserName(quint64 userId) const { return m_names.value(userId); }
    // The slot-status list entry (1 outside 0 to 119).
    qint32 GetSlotStatus(int slot) const
    {
        return slot >= 0 && slot < m_slotStatus.size() ? m_slotStatus.at(slot) : kSlotFree;
    }
    void OnSessionDescription(S_TSessionDescription* description) override;
    void OnNewUserDescription(S_TNewUserDescription* description) override;
    void OnUserInformations(S_TUserInformations* informations) override;
    // The remaining time from the duration and the logical frame time: property 34, end
    // code 13 below one second, and the room's remaining seconds.
    void UpdateRemainingTime(bool sendStep);
    // The room item 20 and the user items 100 to 219 with their properties, made in the item
    // manager under the root item 1; the item manager owns them, this manager keeps pointers.
    void CreateSessionItems() override;
    // Forgets the room and user items (the item manager owns them) and frees every slot.
    void ResetSessionItems() override;
    // Null until CreateSessionItems and after ResetSessionItems; slots 0 to 119.
    C_TItem* GetRoomItem() const override;
    C_TItem* GetUserItem(int slot) const;
    // SESSION_DESCRIPTION and NEW_USER_DESCRIPTION; other types are ignored.
    void ReceiveMessage(S_TMessage* message) override;

    // ---- I_TClient: the identity of channel 0 (zones: channels 0 and 1 / 0 and 2) --------
    void SetClientID(qint32 id) override;
    qint32 GetClientID() const override;
    void SetUserID(quint64 id) override;
    quint64 GetUserID() const override;
    void SetExtraText1(const QString& text) override;
    QString GetExtraText1() const override;
    // Reaches no connection: the slot is the room item's (not built yet).
    void SetUserSlot(quint8 slot) override;
    quint8 GetUserSlot() const override;
    void SetSessionID(quint64 id) override;
    quint64 GetSessionID() const override;
    void SetExtraText2(const QString& text) override;
    QString GetExtraText2() const override;
    void SetExtraText3(const QString& text) override;
    QString GetExtraText3() const override;
    void SetExtraValue1(quint32 value) override;
    quint32 GetExtraValue1() const override;
    void SetExtraValue2(qint32 value) override;
    qint32 GetExtraValue2() const override;
    void SetIPv4(quint32 address) override;
    quint32 GetIPv4() const override;
    void SetPort(quint16 port) override;
    quint16 GetPort() const override;
    void SetPorts(const QList<quint16>& ports) override;
    QList<quint16> GetPorts() const override;
    void SetStatusValue(qint32 status) override;
    qint32 GetStatusValue() const override;
    void SetTokenBO(const QString& token) override;
    QString GetTokenBO() const override;
    void SetListeningZone(int index, quint8 zone) override;
    quint32 GetListeningZones() const override;
    void SetSpeakingZone(int index, quint8 zone) override;
    quint32 GetSpeakingZones() const override;
    void SetVideoZone(quint8 zone) override;
    quint8 GetVideoZone() const override;
    void SetVideoShowZone(quint8 zone) override;
    quint8 GetVideoShowZone() const override;
    void SetVideoReceiveZone(quint8 zone) override;
    quint8 GetVideoReceiveZone() const override;
    void SetActionZone(quint8 zone) override;
    quint8 GetActionZone() const override;
    void SetExtraFlag2(quint8 flag) override;
    quint8 GetExtraFlag2() const override;
    void SetWebcamID(qint32 id) override;
    qint32 GetWebcamID() const override;
    void SetExtraFlag3(quint8 flag) override;
    quint8 GetExtraFlag3() const override;
    void SetExtraFlag4(quint8 flag) override;
    quint8 GetExtraFlag4() const override;
    void SetExtraFlag5(quint8 flag) override;
    quint8 GetExtraFlag5() const override;
    void SetExtraFlag6(quint8 flag) override;
    quint8 GetExtraFlag6() const override;
    quint8 GetExtraFlag7() const override;
    void SetExtraFlag7(quint8 flag) override;
    void SetOption1(quint8 value) override;
    quint8 GetOption1() const override;
    void SetOption2(quint8 value) override;
    quint8 GetOption2() const override;
    void SetOption3(quint8 value) override;
    quint8 GetOption3() const override;
    void SetOption4(quint8 value) override;
    quint8 GetOption4() const override;
    void SetOption5(quint8 value) override;
    quint8 GetOption5() const override;
    void SetOption6(quint8 value) override;
    quint8 GetOption6() const override;
    void SetOption7(quint8 value) override;
    quint8 GetOption7() const override;
    // The manager's own mark; B is never set.
    bool IsMarkedA() const override { return m_markedA; }
    void MarkA() override { m_markedA = true; }
    bool IsMarkedB() const override { return false; }
    void MarkB() override {}

private:
    // Tests put their own connections and channel clients in a channel's slots, as a join would.
    friend class C_TServersManagerProbe;

    I_TNetworkServer* Channel(int channel) const;
    I_TSequencerClient* MakeSequencerClient(int channel);
    // Deletes one channel's client and connection (counted); a media channel's connection
    // goes first so that its thread is stopped before its client is gone.
    void DeleteChannel(int channel);
    // Tries the next ports of a channel whose Connect failed; false when none is left.
    bool ConnectWithFailover(I_TNetworkServer* network);

    // Owned. Other threads read them under m_channelMutex; the GUI thread, which writes them,
    // also reads them without it, a rule TGUARDED_BY cannot state.
    I_TNetworkServer* m_network[TChannel::kCount] = {};
    quint32 m_serverHost[TChannel::kCount] = {};
    QList<quint16> m_serverPorts[TChannel::kCount];
    I_TSequencerClient* m_sequencers[TChannel::kCount] = {};  // owned; as m_network
    // Sends under way on a client taken from the table (TSendMessage from any thread).
    std::atomic<int> m_sendsInUse[TChannel::kCount] = {};
    qint32 m_connectionState = kServersDisconnected;
    bool m_sessionEnded = false;
    bool m_unplugged = false;
    bool m_connecting = false;
    bool m_disconnectedFlag = true;
    qint64 m_lastSendMs = 0;  // monotonic; 0 before the first send
    qint64 m_currentMs = 0;
    bool m_hasSent = false;
    mutable C_TMutex m_channelMutex;
    QByteArray m_sessionKey;
    bool m_markedA = false;
    bool m_lostConnection = false;  // the loss is being handled

    // ---- session half ----
    quint32 m_endCode = 0;
    qint32 m_spareValue = 0;
    QString m_sessionToken;
    QString m_roomKey;
    std::atomic<qint32> m_connectedUsers{0};  // written on the GUI thread, read by media senders
    qint32 m_maxUser = 1;
    qint64 m_ownerId = -1;
    qint32 m_duration = 86400;
    S_TSessionState m_session;
    QMap<quint64, QString> m_names;
    QMap<quint64, quint8> m_slots;
    bool m_firstDescription = true;
    // The session items are looked up by id at each use, never held: a peer's REMOVE_ITEM or
    // a table reset deletes them without telling this manager.
    C_TItem* SessionItem(quint32 id) const;
    bool m_sessionItemsMade = false;
    QList<qint32> m_slotStatus;     // index = slot
    QByteArray m_spareBytes;
    QByteArray m_secondSpareBytes;
};
