// Delivery of one event: the three routes, and the pair of an item's script class.
#include "c_teventmanager.h"

#include "c_olklayerhybrid.h"
#include "c_olklinklinehybrid.h"
#include "c_olksplinehybrid.h"
#include "c_olkspritehybrid.h"
#include "c_olkspritestreamhybrid.h"
#include "c_olkstabilinehybrid.h"
#include "c_olksynchobjecthybrid.h"
#include "c_olktexthybrid.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "tscripteventtypes.h"

#include "c_olkeventreceiver.h"
#include "c_olksharedfile.h"

namespace {
C_TItemManager* DispatchItems()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

// The item of that id, looked up silently: an event may name an item that has gone.
C_TItem* LiveItem(quint32 id)
{
    C_TItemManager* items = DispatchItems();
    return items && items->ItemExists(id) ? items->GetTableItem(id) : nullptr;
}

// Whether the item still exists and still carries that script object: script code may have
// deleted either.
bool StillCarries(quint32 id, const C_OLKSynchObject* object)
{
    C_TItem* item = LiveItem(id);
    return item && item->GetSynchObject(false) == object;
}

// User ids reach scripts as lower-case hexadecimal without prefix.
QString UserText(quint64 id)
{
    return QString::number(id, 16);
}

// The tag handed with OnAcquire and OnAcquireRefused; the object's own is spent by it.
template <class T>
int TakeAcquireTag(T* object)
{
    const int tag = C_OLKSynchObject::GetAcquireTag(object);
    object->ClearAcquireTag();
    return tag;
}

template <class T>
bool DispatchPair(const TEvent& event, C_OLKSynchObject* object)
{
    T* hybrid = dynamic_cast<T*>(object);
    if (!hybrid) return false;
    const bool handled = C_TEventManager::DispatchInputEvent(event, hybrid);
    if (!handled) return false;
    if (!StillCarries(event.m_itemId, object)) return handled;
    return C_TEventManager::DispatchObjectEvent(event, hybrid);
}
}  // namespace

template <class T>
bool C_TEventManager::DispatchInputEvent(const TEvent& event, T* object)
{
    using namespace TScriptEvent;
    const QString name = GetEventName(event.m_type);
    if (event.m_type != 0 && !HybridHasMethod(object, name)) return false;
    const QByteArray method = name.toLatin1();
    const char* m = method.constData();
    const float x = float(event.m_x);
    const float y = float(event.m_y);
    const QList<float>& values = event.m_values;
    switch (event.m_type) {
    case OnClick:
    case OnDrag:
    case OnAttach:
    case MousePress:
    case MouseUp:
    case MouseDblClick:
    case MouseLongTouch:
    case TouchPress:
    case TouchUp:
    case TouchDblTap:
    case TouchEnter:
    case TouchLeave:
    case TouchMove:
    case TouchLongTouch: return object->CallScriptEvent(m, int(event.m_value), x, y);
    case ClickSomewhere:
    case MouseDblClickSomewhere: return object->CallScriptEvent(m, int(event.m_value), event.m_flag);
    case OnDrop:
    case OnChildAdd:
    case OnChildRemove: return object->CallScriptEvent(m, int(event.m_value));
    case OnFileDrop: return object->CallScriptEvent(m, event.m_text, int(event.m_value), int(event.m_value2));
    case MouseEnter:
    case MouseLeave:
    case MouseMove:
    case GestureTap:
    case GestureTapAndHold: return object->CallScriptEvent(m, x, y);
    case GesturePan:
        if (values.size() != 3) return true;
        return object->CallScriptEvent(m, x, y, values[0], values[1], values[2]);
    case GesturePinch:
        if (values.size() != 2) return true;
        return object->CallScriptEvent(m, x, y, values[0], values[1]);
    case GestureSwipe:
        if (values.size() != 1) return true;
        return object->CallScriptEvent(m, x, y, values[0], int(event.m_value), int(event.m_value2));
    default: return true;
    }
}

template <class T>
bool C_TEventManager::DispatchObjectEvent(const TEvent& event, T* object)
{
    using namespace TScriptEvent;
    const QString name = GetEventName(event.m_type);
    if (!HybridHasMethod(object, name)) return false;
    switch (event.m_type) {
    case OnCreate: return object->OnCreate();
    case OnDelete: return object->OnDelete();
    case OnAcquire: {
        const int tag = TakeAcquireTag(object);
        return object->CallScriptEvent("OnAcquire", tag, UserText(event.m_userId));
    }
    case OnAcquireRefused: {
        const int tag = TakeAcquireTag(object);
        return object->CallScriptEvent("OnAcquireRefused", tag);
    }
    case BeforeRelease: return object->BeforeRelease();
    case OnReleased: return object->OnReleased();
    case OnUpdate: return object->OnUpdate();
    case OnLock: return object->CallScriptEvent("OnLock", UserText(event.m_userId));
    case OnUnlock: return object->OnUnlock();
    default: return true;
    }
}

bool C_TEventManager::DispatchItemEvent(const TEvent& event)
{
    const quint32 id = event.m_itemId;
    C_TItem* item = LiveItem(id);
    if (!item) return false;
    // Making the object runs the scripts' constructor.
    C_OLKSynchObject* object = item->GetSynchObject(true);
    bool result = false;
    if (object && StillCarries(id, object)) {
        // The class the object really is: a plain object on a sprite item is no sprite.
        const QLatin1String cppClass = object->GetNativeClass();
        if (cppClass == QLatin1String("SynchObject")) result = DispatchPair<C_OLKSynchObjectHybrid>(event, object);
        else if (cppClass == QLatin1String("Sprite")) result = DispatchPair<C_OLKSpriteHybrid>(event, object);
        else if (cppClass == QLatin1String("Spline")) result = DispatchPair<C_OLKSplineHybrid>(event, object);
        else if (cppClass == QLatin1String("Linkline")) result = DispatchPair<C_OLKLinkLineHybrid>(event, object);
        else if (cppClass == QLatin1String("Stabiline")) result = DispatchPair<C_OLKStabilineHybrid>(event, object);
        else if (cppClass == QLatin1String("Text")) result = DispatchPair<C_OLKTextHybrid>(event, object);
        else if (cppClass == QLatin1String("Layer")) result = DispatchPair<C_OLKLayerHybrid>(event, object);
        else if (cppClass == QLatin1String("SpriteStream")) result = DispatchPair<C_OLKSpriteStreamHybrid>(event, object);
    }
    // The script's OnCreate runs before the item is shown; it may have deleted the item.
    if (event.m_type == TScriptEvent::OnCreate) {
        if (C_TItem* created = LiveItem(id)) created->CreateSceneObject(true, false);
    }
    return result;
}

bool C_TEventManager::DispatchFileEvent(const TEvent& event)
{
    C_TMain* main = C_TMain::Get();
    auto* resources = main ? main->GetResourceManager() : nullptr;
    // Only a shared file's resource carries one; the object calls nothing for a method its
    // script does not define.
    C_OLKSharedFile* file = C_OLKSharedFile::Of(resources ? resources->GetResource(event.m_fileId) : nullptr);
    return file ? file->DeliverEvent(event) : false;
}

bool C_TEventManager::DispatchGlobalEvent(const TEvent& event)
{
    // Codes up to 43 without ids reach nobody, and 68 has a name but no delivery.
    if (event.m_type < TScriptEvent::UserEnter || event.m_type == TScriptEvent::OnCreateAccount) return false;
    const QString name = GetEventName(event.m_type);
    if (name.isEmpty()) return false;
    // By index, reading the length at every step: a handler may create or delete receivers.
    for (int i = 0; i < m_receivers.size(); ++i) {
        C_OLKEventReceiver* receiver = m_receivers.at(i);
        if (!HybridHasMethod(receiver, name)) continue;
        if (event.m_type == TScriptEvent::MouseWheel) {
            // The first receiver that defines it takes the wheel, and only a step.
            if (event.m_values.size() != 1) return true;
            return receiver->DeliverEvent(event);
        }
        receiver->DeliverEvent(event);
    }
    return false;
}

QList<quint32> C_TEventManager::RegisteredItemsFor(int code)
{
    QList<quint32> ids;
    for (int i = 0; i < m_registered.size();) {
        const QPair<int, quint32>& pair = m_registered.at(i);
        if (pair.first != code) {
            ++i;
        } else if (!LiveItem(pair.second)) {
            m_registered.removeAt(i);
        } else {
            ids.append(pair.second);
            ++i;
        }
    }
    return ids;
}
