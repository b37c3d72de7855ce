// The item's properties: creation, lookup, the value forms, and what a change does to the
// scene object, the scene camera and the room-server identity.
#include "c_titem.h"

#include "c_tcamera.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcefont.h"
#include "c_tresourcemanager.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectannotation.h"
#include "i_tserversmanager.h"
#include "titemnumbers.h"
#include "tlog.h"
#include "tpropertyids.h"

// ---- properties

C_TProperty* C_TItem::CreateProperty(quint16 id, qint32 type, quint16 count, bool local)
{
    // The write check guards global properties only, so a local one can be created on an item for
    // which CanWrite() is false.
    if (!local && !CanWrite()) return nullptr;
    QMap<quint16, C_TProperty*>& map = local ? m_localProperties : m_globalProperties;
    // A duplicate id yields null, not the existing property, so a caller that wants either must
    // try FindProperty() first. Only the chosen map is searched: the same id can live in both
    // maps, and FindProperty() then returns the global one.
    if (map.contains(id)) return nullptr;
    C_TProperty* property = new C_TProperty(id, this, type, count, local);
    map.insert(id, property);
    // Only global properties enter the changed list on creation; a local one leaves the item's
    // modified state as it was.
    if (!local) MarkPropertyChanged(id);
    return property;
}

bool C_TItem::DeleteProperty(quint16 id)
{
    // Unlike creation, deletion needs write access for local properties too.
    if (!CanWrite()) return false;
    MarkPropertyChanged(id);
    // take() removes the pointer from the map before the delete, so the map never holds a dangling
    // entry. The global map is tried first: with the id in both maps, one call deletes the global
    // property and the local one becomes what FindProperty() returns.
    if (C_TProperty* p = m_globalProperties.take(id)) {
        delete p;
        return true;
    }
    if (C_TProperty* p = m_localProperties.take(id)) {
        delete p;
        return true;
    }
    TLOG_ERROR(QStringLiteral("C_TItem::DeleteProperty() > property name=ID#") + QString::number(id)
               + QStringLiteral(" cannot be delete for item id=") + QString::number(m_id));
    return false;
}

C_TProperty* C_TItem::FindProperty(quint16 id) const
{
    // The global property hides a local one with the same id. value() gives null for an absent
    // key, so null means neither map has it. The item keeps ownership, and the pointer dies with
    // DeleteProperty().
    if (C_TProperty* p = m_globalProperties.value(id)) return p;
    return m_localProperties.value(id);
}

QList<quint16> C_TItem::GetPropertyIDs() const
{
    // Global ids come first, then local ones, each group in ascending order because QMap sorts its
    // keys. An id held in both maps appears twice.
    return m_globalProperties.keys() + m_localProperties.keys();
}

void C_TItem::MarkPropertyChanged(quint16 id)
{
    m_modified = true;
    // Each id is kept once, in the order of its first change: from an empty list, changes to 5, 9
    // and 5 leave 5, 9.
    if (!m_changedPropertyIDs.contains(id)) m_changedPropertyIDs.append(id);
}

void C_TItem::Dump(QString& text, quint16 id) const
{
    // The text is appended, so several items can be dumped into one string. This heading is
    // written even when no property matches the filter.
    text += QStringLiteral(" ID=") + QString::number(m_id) + QStringLiteral("     checkCode=0x")
            + QString::number(m_checkCode, 16);
    for (const C_TProperty* p : m_localProperties) {
        // Id 0 means no filter, so every property is printed.
        if (id != 0 && p->GetID() != id) continue;
        text += QStringLiteral("\r\n    property local ");
        p->Dump(text);
    }
    for (const C_TProperty* p : m_globalProperties) {
        if (id != 0 && p->GetID() != id) continue;
        text += QStringLiteral("\r\n    property global ");
        p->Dump(text);
    }
}

// ---- the value forms

namespace {
QString Missing(const char* operation, quint16 id, quint32 item)
{
    return QStringLiteral("C_TItem::") + QLatin1String(operation) + QStringLiteral("() property ") + QString::number(id)
           + QStringLiteral(" does not exist on item ") + QString::number(item);
}
}  // namespace

// Generates one typed setter. It only finds the property and hands over; index, type and access
// handling belong to the C_TProperty setter, whose result is returned unchanged. A missing
// property is logged and refused, never created on the fly.
#define TITEM_SET_FORM(Type, Setter)                                                    \
    bool C_TItem::SetPropertyValue(quint16 id, qint32 index, Type value, bool silent)   \
    {                                                                                   \
        C_TProperty* p = FindProperty(id);                                              \
        if (!p) {                                                                       \
            TLOG_ERROR(Missing("SetPropertyValue", id, m_id));                          \
            return false;                                                               \
        }                                                                               \
        return p->Setter(index, value, silent);                                         \
    }
// The reading counterpart. When the property is missing, out is left untouched, so a caller must
// test the result or preset the variable.
#define TITEM_GET_FORM(Type, Getter)                                                    \
    bool C_TItem::GetPropertyValue(quint16 id, qint32 index, Type& out) const           \
    {                                                                                   \
        const C_TProperty* p = FindProperty(id);                                        \
        if (!p) {                                                                       \
            TLOG_ERROR(Missing("GetPropertyValue", id, m_id));                          \
            return false;                                                               \
        }                                                                               \
        return p->Getter(index, out);                                                   \
    }

// The C++ type of the argument picks the form, not the type the property stores. Among these four,
// a plain string literal would choose bool, since pointer to bool is a built-in conversion and
// QString is not, and a double would be ambiguous. Pass a QString or a float explicitly.
TITEM_SET_FORM(const QString&, SetString)
TITEM_SET_FORM(float, SetDouble)
TITEM_SET_FORM(bool, SetBool)
TITEM_SET_FORM(qint32, SetLong)
TITEM_GET_FORM(QString, GetString)
TITEM_GET_FORM(float, GetDouble)
TITEM_GET_FORM(bool, GetBool)
TITEM_GET_FORM(qint32, GetLong)

#undef TITEM_SET_FORM
#undef TITEM_GET_FORM

// ---- element readers that never meet the access check's errors

bool C_TItem::ReadInt(quint16 id, int index, qint32& out) const
{
    // Existence, bounds and type are tested here first, so a getter is called only with an index
    // in range and the type it matches. That lets the Apply methods probe for optional elements
    // and simply get false.
    const C_TProperty* p = FindProperty(id);
    if (!p || index < 0 || index >= p->GetSize()) return false;
    switch (p->GetType()) {
    case I_TProperty::TLong: return p->GetLong(index, out);
    case I_TProperty::TDouble: {
        float f = 0;
        if (!p->GetDouble(index, f)) return false;
        // TItemNumbers::ToInt() does the narrowing here, as in the other float to integer
        // conversions of these methods, so they agree on the result.
        out = TItemNumbers::ToInt(f);
        return true;
    }
    case I_TProperty::TBool: {
        bool b = false;
        if (!p->GetBool(index, b)) return false;
        out = b ? 1 : 0;
        return true;
    }
    // Strings and other types are refused, not parsed.
    default: return false;
    }
}

bool C_TItem::ReadFloat(quint16 id, int index, float& out) const
{
    const C_TProperty* p = FindProperty(id);
    // Accepts TDouble and TLong only; a TBool, which ReadInt() turns into 0 or 1, fails here.
    if (!p || index < 0 || index >= p->GetSize()) return false;
    if (p->GetType() == I_TProperty::TDouble) return p->GetDouble(index, out);
    qint32 l = 0;
    if (p->GetType() == I_TProperty::TLong && p->GetLong(index, l)) {
        // A float holds whole numbers exactly up to 16777216; 16777217 would come out as 16777216.
        out = float(l);
        return true;
    }
    return false;
}

bool C_TItem::ReadBool(quint16 id, int index, bool& out) const
{
    const C_TProperty* p = FindProperty(id);
    if (!p || index < 0 || index >= p->GetSize()) return false;
    if (p->GetType() == I_TProperty::TBool) return p->GetBool(index, out);
    qint32 l = 0;
    // Other types go through ReadInt(), so a TLong of 2 reads as true and 0 as false. A TDouble is
    // converted by ToInt() before the test, and a string fails.
    if (!ReadInt(id, index, l)) return false;
    out = l != 0;
    return true;
}

// ---- what a property does to the scene object (shared by the change paths)

void C_TItem::ApplyMargins()
{
    // All four elements are read before the object is touched, so a short or unreadable property
    // leaves the old margins whole. The scene object is not tested here: callers must have checked
    // it, as both change paths do before their switch. The same holds for ApplySize(),
    // ApplyColor() and ApplyHighlightColor().
    qint32 v[4];
    for (int i = 0; i < 4; ++i)
        if (!ReadInt(I_TProperty::PROPERTY_POSITION_MARGIN, i, v[i])) return;
    m_sceneObject->SetMarginRect(v[0], v[1], v[2], v[3]);
}

void C_TItem::ApplySize()
{
    float w = 0, h = 0;
    if (!ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 0, w) || !ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 1, h)) return;
    m_sceneObject->SetSize(w, h);
}

void C_TItem::ApplyColor()
{
    // Alpha starts at 255, so a colour with only three elements is opaque.
    qint32 r = 0, g = 0, b = 0, a = 255;
    if (!ReadInt(I_TProperty::PROPERTY_COLOR, 0, r) || !ReadInt(I_TProperty::PROPERTY_COLOR, 1, g)
        || !ReadInt(I_TProperty::PROPERTY_COLOR, 2, b))
        return;
    // No null test is needed: the reads above succeed only if the property exists.
    const C_TProperty* p = FindProperty(I_TProperty::PROPERTY_COLOR);
    // A fourth element that is present but unreadable cancels the whole change instead of falling
    // back to opaque.
    if (p->GetSize() > 3 && !ReadInt(I_TProperty::PROPERTY_COLOR, 3, a)) return;
    m_sceneObject->SetColorRGBA(r, g, b, a);
}

void C_TItem::ApplyHighlightColor()
{
    // The components are masked to their low 8 bits below, which wraps instead of clamping: 300
    // becomes 44 and -1 becomes 255. This keeps them within the 0 to 255 that QColor accepts.
    qint32 r = 0, g = 0, b = 0, a = 255;
    const quint16 id = TPropertyId::PROPERTY_HIGHLIGHT_COLOR;
    if (!ReadInt(id, 0, r) || !ReadInt(id, 1, g) || !ReadInt(id, 2, b)) return;
    // The result is ignored on purpose: with three elements the read fails on the index and alpha
    // stays 255.
    ReadInt(id, 3, a);
    // The second colour of the object's sprite.
    m_sceneObject->SetSecondColor(QColor(r & 0xFF, g & 0xFF, b & 0xFF, a & 0xFF));
}

void C_TItem::ApplyTextAlign()
{
    if (!m_sceneObject) return;
    // An element that cannot be read for lack of the property or the index keeps its default, so
    // text without an alignment is centred both ways.
    qint32 h = TTextAlign::kCenter, v = TTextAlign::kMiddle;
    ReadInt(I_TProperty::PROPERTY_TEXT_ALIGN, 0, h);
    ReadInt(I_TProperty::PROPERTY_TEXT_ALIGN, 1, v);
    int flags = 0;
    switch (h) {
    case TTextAlign::kLeft: flags |= Qt::AlignLeft; break;
    case TTextAlign::kCenter: flags |= Qt::AlignHCenter; break;
    case TTextAlign::kRight: flags |= Qt::AlignRight; break;
    case TTextAlign::kJustify: flags |= Qt::AlignJustify; break;
    // An unknown value adds no flag for its axis, which differs from a missing element, where the
    // centre default applies.
    default: break;
    }
    switch (v) {
    case TTextAlign::kTop: flags |= Qt::AlignTop; break;
    case TTextAlign::kMiddle: flags |= Qt::AlignVCenter; break;
    case TTextAlign::kBottom: flags |= Qt::AlignBottom; break;
    default: break;
    }
    // One flag per axis is combined, for example kRight with kTop gives Qt::AlignRight |
    // Qt::AlignTop.
    m_sceneObject->SetAlignment(flags);
}

void C_TItem::ApplyWordWrap()
{
    bool on = false;
    if (!m_sceneObject || !ReadBool(I_TProperty::PROPERTY_TEXT_WORDWRAP, 0, on)) return;
    m_sceneObject->SetWordWrap(on);
}

void C_TItem::ApplyTextRange()
{
    qint32 lineCount = 0, firstLine = 0;
    // Element 0 is the line count and element 1 the first line; both must be readable or the range
    // stays as it is.
    if (!m_sceneObject || !ReadInt(TPropertyId::PROPERTY_TEXT_RANGE, 0, lineCount)
        || !ReadInt(TPropertyId::PROPERTY_TEXT_RANGE, 1, firstLine))
        return;
    m_sceneObject->SetTextRange(lineCount, firstLine);
}

void C_TItem::ApplyTextStyle(quint16 id)
{
    bool on = false;
    // The id selects both the property to read and the setter below. ReadBool() also takes a
    // TLong, so a style stored as 1 switches on. Any other id has no effect.
    if (!m_sceneObject || !ReadBool(id, 0, on)) return;
    if (id == I_TProperty::PROPERTY_TEXT_ITALIC) m_sceneObject->SetItalic(on);
    if (id == I_TProperty::PROPERTY_TEXT_UNDERLINE) m_sceneObject->SetUnderline(on);
    if (id == I_TProperty::PROPERTY_TEXT_BOLD) m_sceneObject->SetBold(on);
}

void C_TItem::ApplyStabilinePoints()
{
    float e[4];
    if (!m_sceneObject) return;
    // Both ends are read before either is set, so the line never moves by one end only.
    for (int i = 0; i < 4; ++i)
        if (!ReadFloat(TPropertyId::PROPERTY_STABILINE_ENDS, i, e[i])) return;
    m_sceneObject->SetStartPoint(e[0], e[1]);
    m_sceneObject->SetEndPoint(e[2], e[3]);
}

void C_TItem::ApplyLinkTarget(bool buildTarget)
{
    if (!m_sceneObject || !m_sceneObject->LinksTarget()) return;
    qint32 id = 0;
    // An unreadable property gives a null target, which clears the link at the end of the method.
    C_TItem* target = ReadInt(TPropertyId::PROPERTY_LINK_TARGET, 0, id) ? FetchItem(quint32(id)) : nullptr;
    // A target left for later is linked when the outermost build ends.
    if (target && target != this && buildTarget && !DeferLinkTarget()) target->CreateSceneObject(true, true);
    // An item is never linked to itself. Without buildTarget the link uses whatever object the
    // target already has, and a target with none sets a null link.
    m_sceneObject->SetTarget(target && target != this ? target->GetSceneObject() : nullptr);
}

const C_TResourceFont* C_TItem::FindFont(bool building) const
{
    QString name;
    const C_TProperty* p = FindProperty(I_TProperty::PROPERTY_TEXT_FONT_NAME);
    if (p && p->GetType() == I_TProperty::TString && p->GetSize() > 0) p->GetString(0, name);
    C_TResourceManager* resources = Resources();
    // Without a font name property no lookup is made, and the case is handled like a font that was
    // not found.
    C_TResource* resource = resources && p ? resources->GetResourceByName(name) : nullptr;
    const C_TResourceFont* resourceFont = dynamic_cast<const C_TResourceFont*>(resource);
    // Both the type tag and the cast must agree before the resource counts as a font.
    const bool isFont = resource && resource->GetType() == C_TResource::TText && resourceFont;
    // Building is stricter: a font resource whose GetFont() is null is refused. Outside a build it
    // is returned, so callers must still test GetFont().
    if (!isFont || (building && !resourceFont->GetFont())) {
        // Building tells a missing font from a resource of another type.
        const bool otherType = resource && resource->GetType() != C_TResource::TText;
        if (building && !otherType)
            TLOG_WARNING(QStringLiteral("C_TItem::ResSceneObject() > invalid resource font for item ID = ")
                         + QString::number(m_id));
        else
            TLOG_WARNING(QStringLiteral("C_TItem::ResSceneObject() > invalid resource type (!font) for item ID = ")
                         + QString::number(m_id));
        return nullptr;
    }
    return resourceFont;
}

bool C_TItem::ApplyFont(bool building)
{
    // No scene object, or one that shows no text, counts as success; false means only that no
    // usable font resource was found.
    if (!m_sceneObject || !m_sceneObject->ShowsText()) return true;
    const C_TResourceFont* resource = FindFont(building);
    if (!resource) return false;
    // A font resource without its font changes nothing.
    if (resource->GetFont()) m_sceneObject->SetFont(*resource->GetFont());
    return true;
}

// ---- local change

bool C_TItem::ChangeProperty(quint16 id, qint32 index, const QString& value, bool local)
{
    Q_UNUSED(index);
    Q_UNUSED(value);
    // Shared rule of the ChangeProperty() forms: a local change is applied but not marked. Most
    // effects re-read the stored elements, so the new value must already be in the property when
    // these methods run, or the old one is applied again.
    if (!local) MarkPropertyChanged(id);
    if (!m_sceneObject || !m_sceneObject->ShowsText() || m_sceneObject->GetItemType() != TypeText) return true;
    // The text comes from GetText(), not from the value passed in.
    if (id == I_TProperty::PROPERTY_RESSOURCE_VALUE) m_sceneObject->SetText(GetText());
    if (id == I_TProperty::PROPERTY_TEXT_FONT_NAME) return ApplyFont(false);
    return true;
}

bool C_TItem::ChangeProperty(quint16 id, qint32 index, float value, bool local)
{
    if (!local) MarkPropertyChanged(id);
    if (IsSceneItem() && (id == I_TProperty::PROPERTY_POSITION_VALUE || id == I_TProperty::PROPERTY_SIZE_VALUE)) {
        C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
        // Scene items are numbered from ItemSceneFirst, so item ItemSceneFirst + 2 drives scene 2.
        C_TScene* scene = view ? view->GetScene(int(m_id - ItemSceneFirst)) : nullptr;
        if (!scene) return true;
        C_TCamera* camera = scene->GetCamera();
        if (id == I_TProperty::PROPERTY_POSITION_VALUE) {
            float x = 0, y = 0, z = 0, angle = 0;
            switch (index) {
            case TSceneViewElement::kX:
            case TSceneViewElement::kY:
                // The camera takes x and y together, so a change to one element sends both stored
                // coordinates.
                if (GetPosAngle(x, y, z, angle)) return camera->SetPosition(x, y);
                break;
            // Zoom and angle are independent of the other elements, so the passed value is used
            // directly.
            case TSceneViewElement::kZoom: return camera->SetScale(value);
            case TSceneViewElement::kAngle: camera->SetAngle(value); break;
            // The zoom factor while this scene follows another view.
            case TSceneViewElement::kFollowZoom: camera->SetFollowZoomFactor(value); break;
            default: break;
            }
            return true;
        }
        float w = 0, h = 0;
        // The world size: the scene's logical size follows the widget.
        if (ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 0, w) && ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 1, h))
            scene->SetWorldSize(TItemNumbers::ToInt(w), TItemNumbers::ToInt(h));
        return true;
    }
    // Scene items also get here when the id is neither position nor size.
    if (!m_sceneObject) return true;
    if (id == I_TProperty::PROPERTY_POSITION_VALUE) {
        float x = 0, y = 0, z = 0, angle = 0;
        if (GetPosAngle(x, y, z, angle)) {
            // A local move takes effect at once, while OnPropertyChanged() glides to the new
            // place.
            m_sceneObject->SetPos(x, y);
            m_sceneObject->SetZ(TItemNumbers::ToInt(z));
            m_sceneObject->SetAngle(angle);
        }
    } else if (id == TPropertyId::PROPERTY_PEN_WIDTH && m_type == TypeLinkline) {
        m_sceneObject->SetLineWidth(value);
    } else if (id == I_TProperty::PROPERTY_SIZE_VALUE) {
        ApplySize();
    } else if (id == TPropertyId::PROPERTY_STABILINE_ENDS && m_type == TypeStabiline) {
        ApplyStabilinePoints();
    }
    return true;
}

bool C_TItem::ChangeProperty(quint16 id, qint32 index, bool value, bool local)
{
    Q_UNUSED(index);
    if (!local) MarkPropertyChanged(id);
    if (IsSceneItem()) {
        C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
        if (C_TScene* scene = view ? view->GetScene(int(m_id - ItemSceneFirst)) : nullptr) {
            if (id == I_TProperty::PROPERTY_SCENE_VISIBLE) {
                // This property and PROPERTY_SCENE_INTERACTIVE write the same active flag, so the
                // later change wins: hiding a scene also deactivates it, and showing it activates
                // it again.
                scene->SetVisible(value);
                scene->SetActive(value);
            } else if (id == I_TProperty::PROPERTY_SCENE_INTERACTIVE) {
                scene->SetActive(value);
            } else if (id == I_TProperty::PROPERTY_SCENE_FIXE) {
                // The scene scrolls unless it is fixed; zoom and rotation have no lock.
                if (C_TCamera* camera = scene->GetCamera()) camera->SetScrollAllowed(!value, !value);
            }
        }
    }
    // Property 68 (hand up) of a user item changes nothing outside the item: the client
    // identity has no hand-up field.
    if (m_sceneObject) {
        if (id == TPropertyId::PROPERTY_LINK_START_ARROW) m_sceneObject->SetStartArrow(value);
        if (id == TPropertyId::PROPERTY_LINK_END_ARROW) m_sceneObject->SetEndArrow(value);
    }
    return true;
}

bool C_TItem::ChangeProperty(quint16 id, qint32 index, qint32 value, bool local)
{
    if (!local) MarkPropertyChanged(id);
    if (IsUserItem()) {
        // Only the local seat's own item speaks for the local client.
        I_TServersManager* servers = I_TServersManager::Get();
        // 255 stands for no server manager. The test below also requires a slot under kMaxClient,
        // so an unassigned slot matches no item. With slot 3, only item ItemGuestID + 3 passes.
        const quint8 slot = servers ? servers->GetUserSlot() : 255;
        if (servers && slot < C_TSynchCommonManager::kMaxClient && m_id == ItemGuestID + slot) {
            // The index selects the zone entry and the value is cut to 8 bits, so 256 would be
            // sent as 0.
            if (id == I_TProperty::PROPERTY_USER_LISTEN_ZONE) servers->SetListeningZone(index, quint8(value));
            if (id == I_TProperty::PROPERTY_USER_TALK_ZONE) servers->SetSpeakingZone(index, quint8(value));
            if (id == I_TProperty::PROPERTY_USER_WEBCAMID) servers->SetWebcamID(value);
        }
    }
    // This test comes after the user block because a seat's zones and webcam must reach the server
    // manager even when the item has nothing in the scene.
    if (!m_sceneObject) return true;
    switch (id) {
    case I_TProperty::PROPERTY_POSITION_DOCK: m_sceneObject->SetDock(value); break;
    case I_TProperty::PROPERTY_POSITION_MARGIN: ApplyMargins(); break;
    case I_TProperty::PROPERTY_RESSOURCE_VALUE:
    // The reload result is returned, so a failed resource change is reported to the caller, unlike
    // the Apply calls, whose skipped updates still end in true.
    case I_TProperty::PROPERTY_RESSOURCE_INDEX: return ReloadResource(QStringLiteral("C_TItem::ChangeProperty()"));
    case I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE: return ApplyHighlight(QStringLiteral("C_TItem::ChangeProperty()"));
    case I_TProperty::PROPERTY_TEXT_ITALIC:
    case I_TProperty::PROPERTY_TEXT_UNDERLINE:
    case I_TProperty::PROPERTY_TEXT_BOLD: ApplyTextStyle(id); break;
    case I_TProperty::PROPERTY_TEXT_ALIGN: ApplyTextAlign(); break;
    case I_TProperty::PROPERTY_COLOR: ApplyColor(); break;
    case I_TProperty::PROPERTY_TEXT_WORDWRAP: ApplyWordWrap(); break;
    case TPropertyId::PROPERTY_HIGHLIGHT_COLOR: ApplyHighlightColor(); break;
    case TPropertyId::PROPERTY_TEXT_RANGE: ApplyTextRange(); break;
    case TPropertyId::PROPERTY_MAGNET_STEPS: {
        qint32 x = 0, y = 0;
        // Steps are set as a pair, whichever element changed.
        if (ReadInt(id, 0, x) && ReadInt(id, 1, y)) m_sceneObject->SetMagnetSteps(x, y);
        break;
    }
    case TPropertyId::PROPERTY_LINK_TARGET:
        // False means the target's scene object is not built here; the link takes the one that
        // exists, or none.
        if (m_type == TypeLinkline) ApplyLinkTarget(false);
        break;
    case TPropertyId::PROPERTY_LINK_ARROW_SIZE:
        if (m_type == TypeLinkline) m_sceneObject->SetArrowSize(value);
        break;
    default: break;
    }
    return true;
}

// ---- remote replacement

void C_TItem::OnPropertyChanged(quint16 id)
{
    // The type is handled before the scene object test, since an item without an object still has
    // to take its new type. A result of 0 means no item type matches, and the current one stays.
    // Unlike ChangeProperty(), this path does not mark the property as changed.
    if (id == I_TProperty::PROPERTY_RESSOURCE_TYPE) {
        qint32 resourceType = 0;
        if (ReadInt(id, 0, resourceType)) {
            const quint8 type = TItemNumbers::ItemTypeForResourceType(resourceType);
            if (type != 0) SetType(type);
        }
    }
    if (!m_sceneObject) return;
    const QString path = QStringLiteral("C_TItem::OnPropertyChanged()");
    switch (id) {
    case I_TProperty::PROPERTY_POSITION_VALUE: {
        float x = 0, y = 0, z = 0, angle = 0;
        if (GetPosAngle(x, y, z, angle)) {
            // Another user's move glides; its z is stored as it came.
            m_sceneObject->StartMoveTo(x, y, C_TSceneObject::kRemoteMoveMs);
            m_sceneObject->SetZValue(TItemNumbers::ToInt(z));
            m_sceneObject->StartRotateTo(angle);
        }
        break;
    }
    case I_TProperty::PROPERTY_POSITION_DOCK: {
        TLOG3(QStringLiteral("OnPropertyChanged PROPERTY_POSITION_DOCK on item ") + QString::number(m_id));
        qint32 dock = 0;
        if (ReadInt(id, 0, dock)) m_sceneObject->SetDock(dock);
        break;
    }
    case I_TProperty::PROPERTY_POSITION_MARGIN: ApplyMargins(); break;
    case I_TProperty::PROPERTY_RESSOURCE_VALUE:
    case I_TProperty::PROPERTY_RESSOURCE_INDEX:
        // A failure leaves the method at once, skipping the type-specific steps after the switch.
        if (!ReloadResource(path)) return;
        break;
    case I_TProperty::PROPERTY_SIZE_VALUE: ApplySize(); break;
    case I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE:
        if (!ApplyHighlight(path)) return;
        break;
    case I_TProperty::PROPERTY_TEXT_FONT_NAME:
        if (!ApplyFont(false)) return;
        break;
    case I_TProperty::PROPERTY_COLOR: ApplyColor(); break;
    case TPropertyId::PROPERTY_HIGHLIGHT_COLOR: ApplyHighlightColor(); break;
    case TPropertyId::PROPERTY_TEXT_RANGE: ApplyTextRange(); break;
    default: break;
    }
    // Strokes 1 to 198: stroke 199 shows when the strokes are built again.
    const int stroke = int(id) - I_TProperty::PROPERTY_SPLINE;
    // The stroke number is the id's distance from PROPERTY_SPLINE, so PROPERTY_SPLINE + 5 updates
    // stroke 5. The subtraction is signed: lower ids give negative numbers and fail the first
    // bound instead of wrapping to large ones.
    if (m_type == TypeSpline && stroke >= 1 && stroke < C_TSceneObjectAnnotation::kMaxStrokes)
        if (m_sceneObject) m_sceneObject->UpdateSpline(stroke);
    // These ids fall through the switch's default case and are handled here because they also
    // depend on the item type.
    if (m_type == TypeStabiline && id == TPropertyId::PROPERTY_STABILINE_ENDS) {
        ApplyStabilinePoints();
    } else if (m_type == TypeLinkline && id == TPropertyId::PROPERTY_LINK_TARGET) {
        ApplyLinkTarget(false);
    }
}
