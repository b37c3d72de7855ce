// Field converters of the logical frame (87), table dispatch (100), item synchronisation
// (102-123) and shared-resource item messages (140-143).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "c_tframe.h"
#include "c_tsynchitem.h"
#include "i_tserialize.h"
#include "s_tackalltable.h"
#include "s_taskacquire.h"
#include "s_taskinittable.h"
#include "s_tasklock.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tallchat.h"
#include "s_talltable.h"
#include "s_tallzone.h"
#include "s_tdispatchmessage.h"
#include "s_tendinittable.h"
#include "s_tforceacquire.h"
#include "s_titemmessage.h"
#include "s_tlogicalframeserver.h"
#include "s_tmessage.h"
#include "s_tretacquire.h"
#include "s_tretadditem.h"
#include "s_tretlock.h"
#include "s_tretrelease.h"
#include "s_tretremoveitem.h"
#include "s_trettrychangeitem.h"
#include "s_tretupdateitem.h"

#include <memory>

using namespace ProbeFields;

namespace {

// ---- A message in its case-file form, for the messages inside a logical frame ----------

QJsonObject MessageToDict(const S_TMessage& message)
{
    // The inner message is converted by the codec registered for its own code, so a logical frame
    // inside a frame comes back here through LogicalFrameTo. "protocol_constant" is accepted by
    // MessageFromDict but not written here.
    QJsonObject dict;
    dict.insert(QStringLiteral("code"), int(message.GetType()));
    dict.insert(QStringLiteral("sender"), Probe::U64(message.m_senderId));
    dict.insert(QStringLiteral("selector"), int(message.m_cipherSelector));
    const S_TProbeCodec* codec = FindProbeCodec(message.GetType());
    if (codec) {
        dict.insert(QStringLiteral("fields"), codec->toFields(message));
    } else {
        // There is no way to return an error from here, so the missing converter shows in the
        // comparison under the same key that WrongClass uses.
        QJsonObject fields;
        fields.insert(QStringLiteral("probe_error"), QStringLiteral("no field converter for ") + What(message));
        dict.insert(QStringLiteral("fields"), fields);
    }
    return dict;
}

// A new message from its case-file form, or null with the reason.
S_TMessage* MessageFromDict(const QJsonValue& value, QString* error)
{
    // On success the caller owns the returned message. Until then a unique_ptr holds it, so every
    // early return after its creation frees it.
    if (!value.isObject()) {
        Fail(error, QStringLiteral("message: not an object"));
        return nullptr;
    }
    const QJsonObject dict = value.toObject();
    if (!OnlyKeys(dict, {"code", "sender", "selector", "protocol_constant", "fields"}, QStringLiteral("message"), error))
        return nullptr;
    // Asked for explicitly because Probe::U16 treats a missing key as success and would leave code
    // at 0.
    if (!dict.contains(QStringLiteral("code"))) {
        Fail(error, QStringLiteral("message: no code"));
        return nullptr;
    }
    quint16 code = 0;
    if (!Probe::U16(dict, "code", code, error)) return nullptr;
    std::unique_ptr<S_TMessage> message(S_TMessage::CreateMessage(code));
    const S_TProbeCodec* codec = FindProbeCodec(code);
    // Both are needed: the message to fill and the converter that knows its fields. The error text
    // tells which one was not found.
    if (!message || !codec) {
        Fail(error, QStringLiteral("message: ") + (message ? QStringLiteral("no field converter for code ")
                                                            : QStringLiteral("unknown code "))
                        + QString::number(code));
        return nullptr;
    }
    // These three keys are optional; a missing one keeps the value the new message came with.
    if (!Probe::U64(dict, "sender", message->m_senderId, error)) return nullptr;
    if (!Probe::U16(dict, "selector", message->m_cipherSelector, error)) return nullptr;
    if (!Probe::U32(dict, "protocol_constant", message->m_protocolConstant, error)) return nullptr;
    const QJsonValue fields = dict.value(QStringLiteral("fields"));
    // Without "fields" the message stays as created. An explicit null is not the same as a missing
    // key and is refused as not an object.
    if (!fields.isUndefined()) {
        if (!fields.isObject()) {
            Fail(error, What(*message) + QStringLiteral(": fields is not an object"));
            return nullptr;
        }
        QString why;
        if (!codec->fromFields(fields.toObject(), *message, &why)) {
            // Errors from As and OnlyKeys already start with the message's code, while those of
            // the value readers start with the key. Only the latter get the prefix, so a bad field
            // in message 103 reads "code 103: " followed by the reader's text.
            Fail(error, why.startsWith(What(*message)) ? why : What(*message) + QStringLiteral(": ") + why);
            return nullptr;
        }
    }
    return message.release();
}

// ---- 87 LOGICAL_FRAME_SERVER: "frame" is null or {frame_id, frame_value, messages} -------

QJsonObject LogicalFrameTo(const S_TMessage& message)
{
    const auto* m = As<S_TLogicalFrameServer>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    // No frame is written as an explicit null, which LogicalFrameFrom turns back into
    // SetFrame(nullptr).
    if (!m->m_frame) {
        fields.insert(QStringLiteral("frame"), QJsonValue(QJsonValue::Null));
        return fields;
    }
    QJsonObject frame;
    // Through qint64, so an id above 2^31 stays positive: 4294967295 does not turn into -1.
    frame.insert(QStringLiteral("frame_id"), qint64(m->m_frame->m_frameID));
    frame.insert(QStringLiteral("frame_value"), Probe::U64(m->m_frame->m_frameValue));
    QJsonArray messages;
    // A null entry keeps its place in the list, so the indices of the others still match.
    // MessageFromDict takes objects only, so a list with a null entry cannot be read back in.
    for (const S_TMessage* inner : m->m_frame->m_messages)
        messages.append(inner ? QJsonValue(MessageToDict(*inner)) : QJsonValue(QJsonValue::Null));
    frame.insert(QStringLiteral("messages"), messages);
    fields.insert(QStringLiteral("frame"), frame);
    return fields;
}

// Builds the new frame apart from the message and hands it over only when all of it has been read,
// so a bad case leaves the message's present frame in place.
bool LogicalFrameFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TLogicalFrameServer>(message, error);
    if (!m || !OnlyKeys(fields, {"frame"}, What(message), error)) return false;
    const QJsonValue value = fields.value(QStringLiteral("frame"));
    // A missing "frame" leaves the message alone, while null below removes its frame.
    if (value.isUndefined()) return true;
    if (value.isNull()) {
        m->SetFrame(nullptr);
        return true;
    }
    if (!value.isObject()) return Fail(error, QStringLiteral("frame: not an object or null"));
    const QJsonObject dict = value.toObject();
    if (!OnlyKeys(dict, {"frame_id", "frame_value", "messages"}, QStringLiteral("frame"), error)) return false;
    // Held by a unique_ptr so that each failing return below destroys the half-built frame.
    std::unique_ptr<C_TFrame> frame(new C_TFrame(0));
    if (!Probe::U32(dict, "frame_id", frame->m_frameID, error)) return false;
    if (!Probe::U64(dict, "frame_value", frame->m_frameValue, error)) return false;
    const QJsonValue messages = dict.value(QStringLiteral("messages"));
    if (!messages.isUndefined() && !messages.isArray()) return Fail(error, QStringLiteral("frame: messages is not a list"));
    // A missing "messages" gives an empty array here, hence a frame without messages. Any other
    // kind of value was refused above.
    const QJsonArray list = messages.toArray();
    for (int i = 0; i < list.size(); ++i) {
        // The reason is collected separately so that the position can go in front of it, as in
        // "frame.messages[2]: message: no code". With nested frames each level adds its own
        // position.
        QString why;
        S_TMessage* inner = MessageFromDict(list.at(i), &why);
        if (!inner) return Fail(error, QStringLiteral("frame.messages[") + QString::number(i) + QStringLiteral("]: ") + why);
        frame->m_messages.append(inner);  // owned by the frame from here on
    }
    // release gives up the local ownership before the function ends; otherwise the unique_ptr
    // would delete the frame just handed to the message.
    m->SetFrame(frame.release());
    return true;
}

// ---- 105, 110, 140: S_TItemMessage, "item" is the record's hex or null for no item --------

QJsonObject ItemTo(const S_TMessage& message)
{
    // One converter serves three codes, because it depends only on the class of the message and
    // not on its code.
    const auto* m = As<S_TItemMessage>(message);
    if (!m) return WrongClass(message);
    const QByteArray record = m->m_item ? m->m_item->Serialize() : QByteArray();
    QJsonObject fields;
    // An empty record travels as no item.
    fields.insert(QStringLiteral("item"), record.isEmpty() ? QJsonValue(QJsonValue::Null) : Probe::Bytes(record));
    return fields;
}

// Tells three cases apart: a missing "item" keeps the present one, null or an empty text gives no
// item, and hex text is decoded into a new item.
bool ItemFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TItemMessage>(message, error);
    if (!m || !OnlyKeys(fields, {"item"}, What(message), error)) return false;
    const QJsonValue value = fields.value(QStringLiteral("item"));
    if (value.isUndefined()) return true;
    QByteArray record;
    // Null skips the reader, which accepts only text, and leaves record empty. From there on null
    // and an empty text take the same path.
    if (!value.isNull() && !Probe::Bytes(fields, "item", record, error)) return false;
    // Through CopyTo, which drops the previous item and the size taken from it, then gives
    // the message its own clone of the item.
    C_TSynchItem item;
    // Takes the code of the target message, since this function is registered for 105, 110 and 140
    // alike. It is declared after item and so is destroyed before it, which keeps the borrowed
    // pointer valid for the carrier's whole life.
    S_TItemMessage carrier(message.GetType());
    if (!record.isEmpty() && item.Deserialize(record)) carrier.m_item = &item;  // not owned by the carrier
    // Must run while item is still in scope, because the carrier only points to it.
    carrier.CopyTo(m);
    return true;
}

}  // namespace

// "data" is an S_TBuffMessage's array, in the length form of its class.
TREGISTER_PROBE(87, LogicalFrameTo, LogicalFrameFrom);
// The macros build the name of their static from the line number, so each registration needs a
// line of its own; two on one line would define the same name twice. The FIELDS form takes names
// and members from the class's own field list, so a field added to that list appears in the case
// file without a change here.
TREGISTER_PROBE_FIELDS(100, S_TDispatchMessage);
TREGISTER_PROBE_FIELDS(102, S_TForceAcquire);
TREGISTER_PROBE_FIELDS(103, S_TAskAcquire);
TREGISTER_PROBE_FIELDS(104, S_TRetAcquire);
// Written by hand, as are 110 and 140, because the case file holds the item as one serialised
// record and not as separate fields.
TREGISTER_PROBE(105, ItemTo, ItemFrom);
TREGISTER_PROBE_FIELDS(106, S_TRetRelease);
TREGISTER_PROBE_FIELDS(107, S_TAskLock);
TREGISTER_PROBE_FIELDS(108, S_TAskUnlock);
TREGISTER_PROBE_FIELDS(109, S_TRetLock);
TREGISTER_PROBE(110, ItemTo, ItemFrom);
TREGISTER_PROBE_FIELDS(111, S_TRetAddItem);
TREGISTER_PROBE_FIELDS(112, S_TAskUpdateItem);
TREGISTER_PROBE_FIELDS(113, S_TRetUpdateItem);
TREGISTER_PROBE_FIELDS(114, S_TAskRemoveItem);
TREGISTER_PROBE_FIELDS(115, S_TRetRemoveItem);
TREGISTER_PROBE_FIELDS(116, S_TAskInitTable);
TREGISTER_PROBE_FIELDS(117, S_TAllTable);
TREGISTER_PROBE_FIELDS(118, S_TAckAllTable);
TREGISTER_PROBE_FIELDS(119, S_TEndInitTable);
TREGISTER_PROBE_FIELDS(120, S_TAllZone);
TREGISTER_PROBE_FIELDS(121, S_TAllChat);
TREGISTER_PROBE_FIELDS(122, S_TAskTryChangeItem);
TREGISTER_PROBE_FIELDS(123, S_TRetTryChangeItem);
TREGISTER_PROBE(140, ItemTo, ItemFrom);
// 141 to 143 reuse the classes of 111, 114 and 115. The table is keyed by code, so a class that
// serves two codes has to be registered under both.
TREGISTER_PROBE_FIELDS(141, S_TRetAddItem);
TREGISTER_PROBE_FIELDS(142, S_TAskRemoveItem);
TREGISTER_PROBE_FIELDS(143, S_TRetRemoveItem);
