#pragma once
#include <QJsonObject>
#include <QString>

#include <functional>

class C_TRoom;

// Everything the join driver reads from or does to the room model, in one place: the room's
// and its users' accessors change while the room is being built, and only this file follows
// them.
namespace JoinDriverRoom {

// The user item's properties of a slot ({"36": slot status, "60": id text, "61": name}),
// read by the driver from the session items.
using ItemProperties = std::function<QJsonObject(int slot)>;

// {"slots": [{"slot", "id" (lower-case hex), "name", "status", "owner", "master",
//  "action_zone", "speaking_since", "item": ItemProperties(slot)} for every slot holding a
//  user object], "capacity", "count", "owner" (hex), "flags": {"open", "confidential",
//  "secrecy", "permanent"}, "started"}.
QJsonObject State(C_TRoom* room, const ItemProperties& itemProperties);

// SetActionZone(zone) on the local user's object; false with the reason when there is none.
bool SetLocalActionZone(C_TRoom* room, int zone, QString& error);

}  // namespace JoinDriverRoom
