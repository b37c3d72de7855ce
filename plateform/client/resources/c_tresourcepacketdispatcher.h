#pragma once
#include "c_tresourceunpacketizer.h"
#include "i_tmultiuserpacketsender.h"

#include <QHash>

// A receiver in memory that relays every packet it already holds to each user who asks, in
// order, each user at its own pace.
class C_TResourcePacketDispatcher : public C_TResourceUnPacketizer, public I_TMultiUserPacketSender
{
public:
    explicit C_TResourcePacketDispatcher(const s_TPacketDescription& description);

    // A user not yet known starts at packet 0; false while its next packet has not arrived.
    bool GetNextPacketFor(s_TResourcePacket& packet, quint32 user) override;
    // False for a user never seen.
    bool IsCompleteFor(quint32 user) override;

    int GetKind() const override { return kPacketDispatcher; }
    // As the receiver's, and every user is forgotten.
    void Reset() override;

private:
    QHash<quint32, qint64> m_next;  // user -> that user's next packet index
};
