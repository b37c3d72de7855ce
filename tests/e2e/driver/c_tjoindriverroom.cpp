// The room model's accessors the join driver uses. Written against the room of the rooms
// issue (C_TRoom's slots and settings, C_OLKUser's getters named after its fields); adapt
// here when a name differs.
#include "c_tjoindriverroom.h"

#include "c_olkuser.h"
#include "c_troom.h"

#include <QJsonArray>

namespace {
// Slots 0 to 119 are scanned; a user beyond them would not be listed.
constexpr int kSlotCount = 120;
}  // namespace

// A null room gives an empty object, while a room without users still gives every key, so
// emptiness tells the two apart. The itemProperties function must be callable: it runs once per
// occupied slot, and an empty one throws at the first.
QJsonObject JoinDriverRoom::State(C_TRoom* room, const ItemProperties& itemProperties)
{
    QJsonObject out;
    if (!room) return out;
    QJsonArray users;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        C_OLKUser* user = room->GetUserBySlot(slot);
        if (!user) continue;
        // The slot is written out because empty ones are skipped: users in slots 0 and 5 become
        // array entries 0 and 1.
        users.append(QJsonObject{{QStringLiteral("slot"), slot},
                                 {QStringLiteral("id"), user->GetIDText()},
                                 {QStringLiteral("name"), user->GetName()},
                                 {QStringLiteral("status"), room->GetSlotStatus(slot)},
                                 {QStringLiteral("owner"), user->IsOwner()},
                                 {QStringLiteral("master"), user->IsMaster()},
                                 {QStringLiteral("action_zone"), static_cast<int>(user->GetActionZone())},
                                 {QStringLiteral("speaking_since"), static_cast<qint64>(user->GetSpeaking())},
                                 {QStringLiteral("item"), itemProperties(slot)}});
    }
    out.insert(QStringLiteral("slots"), users);
    out.insert(QStringLiteral("capacity"), static_cast<qint64>(room->GetMaxUser()));
    // This is the room's own count, not the length of the list above, so a test can compare the
    // two.
    out.insert(QStringLiteral("count"), static_cast<qint64>(room->GetNbUser()));
    out.insert(QStringLiteral("owner"), room->GetOwnerId());
    // Secrecy stays a number, since it takes values beyond 0 and 1; the others are reduced to true
    // or false.
    out.insert(QStringLiteral("flags"), QJsonObject{{QStringLiteral("open"), static_cast<bool>(room->GetOpen())},
                                                    {QStringLiteral("confidential"),
                                                     static_cast<bool>(room->GetConfidential())},
                                                    {QStringLiteral("secrecy"), static_cast<int>(room->GetSecrecy())},
                                                    {QStringLiteral("permanent"), static_cast<bool>(room->IsPermanent())}});
    out.insert(QStringLiteral("started"), static_cast<bool>(room->IsStarted()));
    return out;
}

// The error text is written only on failure, and is the same for a null room and a room without a
// local user.
bool JoinDriverRoom::SetLocalActionZone(C_TRoom* room, int zone, QString& error)
{
    C_OLKUser* me = room ? room->GetMe() : nullptr;
    if (!me) {
        error = QStringLiteral("no local user");
        return false;
    }
    // Only the low eight bits are passed on: 5 stays 5, 256 becomes 0.
    me->SetActionZone(static_cast<quint8>(zone));
    return true;
}
