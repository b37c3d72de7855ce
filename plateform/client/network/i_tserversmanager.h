#pragma once
#include "i_tclient.h"
#include "i_tsessionmanager.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class C_TItem;
class I_TNetworkServer;
class I_TSequencerClient;
class S_TNewUserDescription;
class S_TSessionDescription;
class S_TUserInformations;

// The room servers of the current session as one sender and one client identity, with the
// process-wide access to the one manager and the operations its callers use.
class I_TServersManager : public I_TSessionManager, public I_TClient
{
public:
    ~I_TServersManager() override = default;

    // Makes the room-server manager when none exists.
    static void Create();
    // Null before Create and after Delete.
    static I_TServersManager* Get();
    static void Delete();

    // ---- connections ----------------------------------------------------------------------
    // Channels 0 to 4: host as IPv4 text and ports.
    virtual void SetServerConfig(int channel, const QString& host, const QList<quint16>& ports) = 0;
    // Hexadecimal text; empty for a session without AES.
    virtual void SetSessionKey(const QByteArray& hexKey) = 0;
    virtual bool ConnectAll(bool unplugged) = 0;
    virtual bool Authenticate(const QString& token) = 0;
    virtual bool DisconnectAll() = 0;
    virtual bool DestroySession() = 0;
    virtual void Reset() = 0;
    virtual bool OnSessionLost() = 0;
    virtual bool HasLostConnection() const = 0;
    virtual bool AreAllInTable() = 0;
    virtual void SendAckAllTable() = 0;
    // Channels 0 to 4; null outside.
    virtual I_TNetworkServer* GetNetwork(int channel) = 0;
    virtual I_TSequencerClient* GetSequencerClient(int channel) = 0;
    // The controller's tick.
    virtual bool Update(bool sendStep) = 0;
    virtual bool UpdateSequencers(bool sendStep) = 0;

    // ---- session ----------------------------------------------------------------------------
    // The session id of channel 0 in lower-case hexadecimal ("0" without one).
    virtual QString GetSessionText() const = 0;
    virtual void SetSessionToken(const QString& token) = 0;
    virtual void SetRoomKey(const QString& key) = 0;
    // Any thread: the media senders ask it.
    virtual qint32 GetConnectedUsers() const = 0;
    virtual qint64 GetRoomOwnerID() const = 0;
    virtual qint32 GetMaxUser() const = 0;
    virtual void SetTimeOver() = 0;
    // The slot a user description gave the user; 255 for an unknown id.
    using I_TClient::GetUserSlot;
    virtual quint8 GetUserSlot(quint64 userId) const = 0;
    virtual void OnSessionDescription(S_TSessionDescription* description) = 0;
    virtual void OnNewUserDescription(S_TNewUserDescription* description) = 0;
    virtual void OnUserInformations(S_TUserInformations* informations) = 0;
    // The room and user items, which the item manager owns; the room item is null outside.
    virtual void CreateSessionItems() = 0;
    virtual void ResetSessionItems() = 0;
    virtual C_TItem* GetRoomItem() const = 0;
};
