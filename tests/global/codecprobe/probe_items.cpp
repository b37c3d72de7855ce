// Field converters of the logical frame (87), table dispatch (100), item synchronisation
// (102-123) and shared-resource item messages (140-143).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "c_tframe.h"
#include "c_tsynchitem.h"
#include "i_tserialize.h"
#include "s_taskacquire.h"
#include "s_tasklock.h"
#include "s_taskremoveitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tbuffmessage.h"
#include "s_tdispatchmessage.h"
#include "s_titemmessage.h"
#include "s_tlogicalframeserver.h"
#include "s_tmessage.h"
#include "s_tretacquire.h"
#include "s_tretlock.h"
#include "s_tretrelease.h"
#include "s_tretremoveitem.h"
#include "s_tretupdateitem.h"

#include <memory>

using namespace ProbeFields;

namespace {

// ---- A message in its case-file form, for the messages inside a logical frame ----------

QJsonObject MessageToDict(const S_TMessage& message)
{
    QJsonObject dict;
    dict.insert(QStringLiteral("code"), int(message.GetType()));
    dict.insert(QStringLiteral("sender"), Probe::U64(message.m_senderId));
    dict.insert(QStringLiteral("selector"), int(message.m_cipherSelector));
    const S_TProbeCodec* codec = FindProbeCodec(message.GetType());
    if (codec) {
        dict.insert(QStringLiteral("fields"), codec->toFields(message));
    } else {
        QJsonObject fields;
        fields.insert(QStringLiteral("probe_error"), QStringLiteral("no field converter for ") + What(message));
        dict.insert(QStringLiteral("fields"), fields);
    }
    return dict;
}

// A new message from its case-file form, or null with the reason.
S_TMessage* MessageFromDict(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        Fail(error, QStringLiteral("message: not an object"));
        return nullptr;
    }
    const QJsonObject dict = value.toObject();
    if (!OnlyKeys(dict, {"code", "sender", "selector", "protocol_constant", "fields"}, QStringLiteral("message"), error))
        return nullptr;
    if (!dict.contains(QStringLiteral("code"))) {
        Fail(error, QStringLiteral("message: no code"));
        return nullptr;
    }
    quint16 code = 0;
    if (!Probe::U16(dict, "code", code, error)) return nullptr;
    std::unique_ptr<S_TMessage> message(S_TMessage::CreateMessage(code));
    const S_TProbeCodec* codec = FindProbeCodec(code);
    if (!message || !codec) {
        Fail(error, QStringLiteral("message: ") + (message ? QStringLiteral("no field converter for code ")
                                                            : QStringLiteral("unknown code "))
                        + QString::number(code));
        return nullptr;
    }
    if (!Probe::U64(dict, "sender", message->m_senderId, error)) return nullptr;
    if (!Probe::U16(dict, "selector", message->m_cipherSelector, error)) return nullptr;
    if (!Probe::U32(dict, "protocol_constant", message->m_protocolConstant, error)) return nullptr;
    const QJsonValue fields = dict.value(QStringLiteral("fields"));
    if (!fields.isUndefined()) {
        if (!fields.isObject()) {
            Fail(error, What(*message) + QStringLiteral(": fields is not an object"));
            return nullptr;
        }
        QString why;
        if (!codec->fromFields(fields.toObject(), *message, &why)) {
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
    if (!m->m_frame) {
        fields.insert(QStringLiteral("frame"), QJsonValue(QJsonValue::Null));
        return fields;
    }
    QJsonObject frame;
    frame.insert(QStringLiteral("frame_id"), qint64(m->m_frame->m_frameID));
    frame.insert(QStringLiteral("frame_value"), Probe::U64(m->m_frame->m_frameValue));
    QJsonArray messages;
    for (const S_TMessage* inner : m->m_frame->m_messages)
        messages.append(inner ? QJsonValue(MessageToDict(*inner)) : QJsonValue(QJsonValue::Null));
    frame.insert(QStringLiteral("messages"), messages);
    fields.insert(QStringLiteral("frame"), frame);
    return fields;
}

bool LogicalFrameFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TLogicalFrameServer>(message, error);
    if (!m || !OnlyKeys(fields, {"frame"}, What(message), error)) return false;
    const QJsonValue value = fields.value(QStringLiteral("frame"));
    if (value.isUndefined()) return true;
    if (value.isNull()) {
        m->SetFrame(nullptr);
        return true;
    }
    if (!value.isObject()) return Fail(error, QStringLiteral("frame: not an object or null"));
    const QJsonObject dict = value.toObject();
    if (!OnlyKeys(dict, {"frame_id", "frame_value", "messages"}, QStringLiteral("frame"), error)) return false;
    std::unique_ptr<C_TFrame> frame(new C_TFrame(0));
    if (!Probe::U32(dict, "frame_id", frame->m_frameID, error)) return false;
    if (!Probe::U64(dict, "frame_value", frame->m_frameValue, error)) return false;
    const QJsonValue messages = dict.value(QStringLiteral("messages"));
    if (!messages.isUndefined() && !messages.isArray()) return Fail(error, QStringLiteral("frame: messages is not a list"));
    const QJsonArray list = messages.toArray();
    for (int i = 0; i < list.size(); ++i) {
        QString why;
        S_TMessage* inner = MessageFromDict(list.at(i), &why);
        if (!inner) return Fail(error, QStringLiteral("frame.messages[") + QString::number(i) + QStringLiteral("]: ") + why);
        frame->m_messages.append(inner);  // owned by the frame from here on
    }
    m->SetFrame(frame.release());
    return true;
}

// ---- S_TBuffMessage classes: "data" is the array, in the length form of the class --------

QJsonObject DataTo(const S_TMessage& message)
{
    const auto* m = As<S_TBuffMessage>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("data"), Probe::Bytes(m->m_buff));
    return fields;
}

bool DataFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TBuffMessage>(message, error);
    if (!m || !OnlyKeys(fields, {"data"}, What(message), error)) return false;
    return Probe::Bytes(fields, "data", m->m_buff, error);
}

// 106, 112, 113, 122, 123: the array, then the item id.
template <typename T>
QJsonObject DataItemTo(const S_TMessage& message)
{
    const T* m = As<T>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("data"), Probe::Bytes(m->m_buff));
    fields.insert(QStringLiteral("m_itemID"), qint64(m->m_itemID));
    return fields;
}

template <typename T>
bool DataItemFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    T* m = As<T>(message, error);
    if (!m || !OnlyKeys(fields, {"data", "m_itemID"}, What(message), error)) return false;
    return Probe::Bytes(fields, "data", m->m_buff, error) && Probe::U32(fields, "m_itemID", m->m_itemID, error);
}

// 107, 108, 114, 115, 142, 143: the item id alone.
template <typename T>
QJsonObject ItemIdTo(const S_TMessage& message)
{
    const T* m = As<T>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_itemID"), qint64(m->m_itemID));
    return fields;
}

template <typename T>
bool ItemIdFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    T* m = As<T>(message, error);
    if (!m || !OnlyKeys(fields, {"m_itemID"}, What(message), error)) return false;
    return Probe::U32(fields, "m_itemID", m->m_itemID, error);
}

// 116, 118, 119: no body.
QJsonObject NoFieldsTo(const S_TMessage&)
{
    return QJsonObject();
}

bool NoFieldsFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    return OnlyKeys(fields, {}, What(message), error);
}

// ---- 100 DISPATCH_MESSAGE ----------------------------------------------------------------

QJsonObject DispatchTo(const S_TMessage& message)
{
    const auto* m = As<S_TDispatchMessage>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("data"), Probe::Bytes(m->m_buff));
    fields.insert(QStringLiteral("m_messageID"), int(m->m_messageID));
    fields.insert(QStringLiteral("zone"), int(m->m_zone));
    return fields;
}

bool DispatchFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TDispatchMessage>(message, error);
    if (!m || !OnlyKeys(fields, {"data", "m_messageID", "zone"}, What(message), error)) return false;
    return Probe::Bytes(fields, "data", m->m_buff, error) && Probe::U8(fields, "m_messageID", m->m_messageID, error)
           && Probe::U8(fields, "zone", m->m_zone, error);
}

// ---- 102, 103 ASK_ACQUIRE (forced and plain share the class) -----------------------------

QJsonObject AcquireTo(const S_TMessage& message)
{
    const auto* m = As<S_TAskAcquire>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_frameID"), qint64(m->m_frameID));
    fields.insert(QStringLiteral("m_time"), qint64(m->m_time));
    fields.insert(QStringLiteral("m_itemsID"), IntList(m->m_itemsID));
    return fields;
}

bool AcquireFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TAskAcquire>(message, error);
    if (!m || !OnlyKeys(fields, {"m_frameID", "m_time", "m_itemsID"}, What(message), error)) return false;
    return Probe::U32(fields, "m_frameID", m->m_frameID, error) && Probe::U32(fields, "m_time", m->m_time, error)
           && List(fields, "m_itemsID", m->m_itemsID, Probe::U32, error);
}

// ---- 104 RET_ACQUIRE ---------------------------------------------------------------------

QJsonObject RetAcquireTo(const S_TMessage& message)
{
    const auto* m = As<S_TRetAcquire>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("data"), Probe::Bytes(m->m_buff));
    fields.insert(QStringLiteral("m_OK"), m->m_OK);
    fields.insert(QStringLiteral("m_itemsID"), IntList(m->m_itemsID));
    return fields;
}

bool RetAcquireFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TRetAcquire>(message, error);
    if (!m || !OnlyKeys(fields, {"data", "m_OK", "m_itemsID"}, What(message), error)) return false;
    return Probe::Bytes(fields, "data", m->m_buff, error) && Probe::Bool(fields, "m_OK", m->m_OK, error)
           && List(fields, "m_itemsID", m->m_itemsID, Probe::U32, error);
}

// ---- 105, 110, 140: S_TItemMessage, "item" is the record's hex or null for no item --------

QJsonObject ItemTo(const S_TMessage& message)
{
    const auto* m = As<S_TItemMessage>(message);
    if (!m) return WrongClass(message);
    const QByteArray record = m->m_item ? m->m_item->Serialize() : QByteArray();
    QJsonObject fields;
    // An empty record travels as no item.
    fields.insert(QStringLiteral("item"), record.isEmpty() ? QJsonValue(QJsonValue::Null) : Probe::Bytes(record));
    return fields;
}

bool ItemFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TItemMessage>(message, error);
    if (!m || !OnlyKeys(fields, {"item"}, What(message), error)) return false;
    const QJsonValue value = fields.value(QStringLiteral("item"));
    if (value.isUndefined()) return true;
    QByteArray record;
    if (!value.isNull() && !Probe::Bytes(fields, "item", record, error)) return false;
    // Through CopyTo, which drops the previous item and the size taken from it, then gives
    // the message its own clone of the item.
    C_TSynchItem item;
    S_TItemMessage carrier(message.GetType());
    if (!record.isEmpty() && item.Deserialize(record)) carrier.m_item = &item;  // not owned by the carrier
    carrier.CopyTo(m);
    return true;
}

// ---- 109 RET_LOCK ------------------------------------------------------------------------

QJsonObject RetLockTo(const S_TMessage& message)
{
    const auto* m = As<S_TRetLock>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_itemID"), qint64(m->m_itemID));
    fields.insert(QStringLiteral("lockers"), U64List(m->m_lockers));
    return fields;
}

bool RetLockFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TRetLock>(message, error);
    if (!m || !OnlyKeys(fields, {"m_itemID", "lockers"}, What(message), error)) return false;
    return Probe::U32(fields, "m_itemID", m->m_itemID, error) && List(fields, "lockers", m->m_lockers, Probe::U64, error);
}

}  // namespace

TREGISTER_PROBE(87, LogicalFrameTo, LogicalFrameFrom);
TREGISTER_PROBE(100, DispatchTo, DispatchFrom);
TREGISTER_PROBE(102, AcquireTo, AcquireFrom);
TREGISTER_PROBE(103, AcquireTo, AcquireFrom);
TREGISTER_PROBE(104, RetAcquireTo, RetAcquireFrom);
TREGISTER_PROBE(105, ItemTo, ItemFrom);
TREGISTER_PROBE(106, DataItemTo<S_TRetRelease>, DataItemFrom<S_TRetRelease>);
TREGISTER_PROBE(107, ItemIdTo<S_TAskLock>, ItemIdFrom<S_TAskLock>);
TREGISTER_PROBE(108, ItemIdTo<S_TAskUnlock>, ItemIdFrom<S_TAskUnlock>);
TREGISTER_PROBE(109, RetLockTo, RetLockFrom);
TREGISTER_PROBE(110, ItemTo, ItemFrom);
TREGISTER_PROBE(111, DataTo, DataFrom);
TREGISTER_PROBE(112, DataItemTo<S_TAskUpdateItem>, DataItemFrom<S_TAskUpdateItem>);
TREGISTER_PROBE(113, DataItemTo<S_TRetUpdateItem>, DataItemFrom<S_TRetUpdateItem>);
TREGISTER_PROBE(114, ItemIdTo<S_TAskRemoveItem>, ItemIdFrom<S_TAskRemoveItem>);
TREGISTER_PROBE(115, ItemIdTo<S_TRetRemoveItem>, ItemIdFrom<S_TRetRemoveItem>);
TREGISTER_PROBE(116, NoFieldsTo, NoFieldsFrom);
TREGISTER_PROBE(117, DataTo, DataFrom);
TREGISTER_PROBE(118, NoFieldsTo, NoFieldsFrom);
TREGISTER_PROBE(119, NoFieldsTo, NoFieldsFrom);
TREGISTER_PROBE(120, DataTo, DataFrom);
TREGISTER_PROBE(121, DataTo, DataFrom);
// The try-change classes derive from the update classes and keep their bodies.
TREGISTER_PROBE(122, DataItemTo<S_TAskUpdateItem>, DataItemFrom<S_TAskUpdateItem>);
TREGISTER_PROBE(123, DataItemTo<S_TRetUpdateItem>, DataItemFrom<S_TRetUpdateItem>);
TREGISTER_PROBE(140, ItemTo, ItemFrom);
TREGISTER_PROBE(141, DataTo, DataFrom);
TREGISTER_PROBE(142, ItemIdTo<S_TAskRemoveItem>, ItemIdFrom<S_TAskRemoveItem>);
TREGISTER_PROBE(143, ItemIdTo<S_TRetRemoveItem>, ItemIdFrom<S_TRetRemoveItem>);
