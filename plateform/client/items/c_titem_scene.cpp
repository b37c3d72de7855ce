// The item's scene object (built from type, parent chain, properties, flags and resources)
// and the resource it shows.
#include "c_titem.h"

#include "c_titembitmapsprite.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcestream.h"
#include "c_ttexture.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectannotation.h"
#include "c_tsceneobjectimage.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsceneobjectstabiline.h"
#include "c_tsceneobjectstreamimage.h"
#include "c_tsceneobjecttext.h"
#include "titemnumbers.h"
#include "tlog.h"
#include "tpropertyids.h"

#include <QSet>

namespace {
// The items whose scene object is being built; a build that reaches one of them again has
// met a cycle of parent ids. GUI thread only.
QSet<const C_TItem*> g_building;

// A link line builds its target inside its own build, and that target may be a link line
// too: past this many builds inside one another, a target waits for the outermost build to
// end, so a peer's chain of links of any length cannot exhaust the stack. GUI thread only.
constexpr int kMaxNestedBuilds = 64;
// Number of CreateSceneObject calls now inside one another. At 1 the outermost call is running,
// and that one works off the waiting links.
int g_buildDepth = 0;
// Holds ids rather than pointers, so an item that has gone before its turn is just not found by
// FetchItem.
QList<quint32> g_deferredLinks;

// Ends an item's build when it leaves the scope.
class C_BuildEnd
{
public:
    // The item must already be in g_building, where BeginSceneObject puts it; this guard takes it
    // out and does not put it in.
    explicit C_BuildEnd(const C_TItem* item) : m_item(item) {}
    // Runs on every return path of EndSceneObject. An entry left behind would make later builds of
    // the item look like a cycle and be refused.
    ~C_BuildEnd() { g_building.remove(m_item); }

private:
    const C_TItem* m_item;
};

QString Id(quint32 id)
{
    return QString::number(id);
}
}  // namespace

// Maps a parent id to its scene by offset: ItemSceneFirst + 1 gives scene 1. The hidden parent
// shares scene 2. Null means that the id names no scene or that there is no view.
C_TScene* C_TItem::SceneForParent(quint32 id)
{
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    if (!view) return nullptr;
    if (id >= ItemSceneFirst && id <= ItemSceneLast) return view->GetScene(int(id - ItemSceneFirst));
    if (id == ItemHiddenParent) return view->GetScene(2);
    return nullptr;
}

// ---- building

bool C_TItem::CreateSceneObject(bool createParents, bool force)
{
    // Parents first, by a loop rather than recursion: the parent chain comes from peers'
    // records and may be of any length. Each begun item ends its build once its parent's
    // build is over, whatever that gave.
    ++g_buildDepth;
    // Items whose build has begun, child first. For an item A under B under a scene the list
    // becomes A, B; taking from the end builds B and then A, so A finds its parent's object and
    // the last result is that of A.
    QList<C_TItem*> begun;
    bool built = false;
    for (C_TItem* item = this; item && item->BeginSceneObject(force, built);) {
        begun.append(item);
        item = createParents ? item->ParentToBuildFirst() : nullptr;
    }
    while (!begun.isEmpty()) built = begun.takeLast()->EndSceneObject(force);
    // The depth is still 1 in this loop, so builds started from it run at depth 2 or more. A link
    // they put off joins the same list and is taken by the same loop.
    if (g_buildDepth == 1)
        while (!g_deferredLinks.isEmpty())
            if (C_TItem* link = FetchItem(g_deferredLinks.takeFirst())) link->ApplyLinkTarget(true);
    --g_buildDepth;
    return built;
}

// True means that the id is queued and the caller has to leave the target for later. At a depth of
// 63 the answer is false, at 64 it is true.
bool C_TItem::DeferLinkTarget() const
{
    if (g_buildDepth < kMaxNestedBuilds) return false;
    g_deferredLinks.append(m_id);
    return true;
}

// True means that the build has begun, and EndSceneObject must follow to take the item out of
// g_building. On false there is nothing to end and built holds the result: true for a hidden item
// without force or one that has its object, false for an item without a type or one already being
// built.
bool C_TItem::BeginSceneObject(bool force, bool& built)
{
    built = true;
    if (GetFlag(FLAG_HIDE) && !force) return false;
    built = false;
    if (m_type == TypeNone) return false;
    if (m_sceneObject) {
        built = true;
        return false;
    }
    if (g_building.contains(this)) return false;
    g_building.insert(this);
    return true;
}

C_TItem* C_TItem::ParentToBuildFirst() const
{
    C_TItem* parent = FetchItem(m_parentID);
    // Null when the parent needs no build before this item: it is unknown, stands for a scene, is
    // being built further up or has its object. The g_building test also stops the loop in
    // CreateSceneObject on a ring of parent ids.
    if (!parent || SceneForParent(m_parentID) || g_building.contains(parent) || parent->GetSceneObject()) return nullptr;
    return parent;
}

// Creates the object, then places it, gives it its resource and applies the remaining properties,
// in that order, since each later step works on m_sceneObject. If NewSceneObject succeeds without
// making an object, these steps find none and return true, so the build succeeds with nothing to
// show.
bool C_TItem::EndSceneObject(bool force)
{
    C_BuildEnd end(this);
    if (!NewSceneObject(force)) return false;
    if (!PosSceneObject()) {
        TLOG_ERROR(QStringLiteral("C_TItem::CreateSceneObject() > no position for item ID=") + Id(m_id));
        // Without this the next BeginSceneObject would find the half-built object and report the
        // item as built.
        DeleteSceneObject();
        return false;
    }
    if (!ResSceneObject()) {
        TLOG_ERROR(QStringLiteral("C_TItem::CreateSceneObject() > no ressource for item ID=") + Id(m_id));
        DeleteSceneObject();
        return false;
    }
    if (!ApplySceneProperties()) return false;
    for (C_TItem* member : qAsConst(m_members))
        if (!member->CreateSceneObject(false, false)) return false;
    // An item under the hidden parent was built in scene 2, so the parent change is reported as
    // coming from that scene's id.
    if (m_parentID == ItemHiddenParent) OnParentChanged(ItemSceneFirst + 2, false);
    return true;
}

// Finds the scene, makes the object that fits the type and hangs it under the parent's object. A
// true result does not promise an object: below a hidden ancestor none is made unless force is
// set.
bool C_TItem::NewSceneObject(bool force)
{
    // The parent must exist as an item even when its id names a scene, because its own scene
    // object is asked for at the end.
    C_TItem* parent = FetchItem(m_parentID);
    if (!parent) {
        TLOG_WARNING(QStringLiteral("C_TItem::NewSceneObject()  >  item ") + m_className + QStringLiteral(" ID = ") + Id(m_id)
                     + QStringLiteral(" has no parent"));
        return false;
    }
    const QString noScene = QStringLiteral("C_TItem::NewSceneObject()  >  item ") + m_className + QStringLiteral(" ID = ")
                            + Id(m_id) + QStringLiteral(" has no scene");
    C_TScene* scene = SceneForParent(m_parentID);
    const bool cycle = g_building.contains(parent);
    // A parent to build first has been built by now.
    if (!scene && !cycle && parent->GetSceneObject()) scene = parent->GetSceneObject()->GetScene();
    if (!scene && !cycle) {
        // Upwards; an ancestor met twice ends the walk.
        QSet<const C_TItem*> path{this};
        // The path starts with this item, so a chain that leads back here ends the walk too. For
        // parent P under scene 1, P is no scene and is passed, then the scene's item gives the
        // scene.
        for (const C_TItem* a = parent; a && !path.contains(a); a = FetchItem(a->m_parentID)) {
            path.insert(a);
            if ((scene = SceneForParent(a->m_id))) break;
            // A hidden ancestor has no object to hang from, so the item waits without one, and
            // that counts as success. With force the walk goes on to the scene.
            if (a->GetFlag(FLAG_HIDE) && !force) return true;
        }
    }
    if (!scene) {
        TLOG_WARNING(noScene);
        return false;
    }
    C_TSceneObject* object = nullptr;
    float refW = 0, refH = 0;
    switch (m_type) {
    case TypeSprite: object = new C_TSceneObjectImage(scene, this); break;
    case TypeSpriteStream:
    case TypeSpriteStream2: object = new C_TSceneObjectStreamImage(scene, this); break;
    case TypeText: object = new C_TSceneObjectText(scene, this); break;
    case TypeLayer:
        // A layer has no picture of its own. Its placeholder sprite starts at 0 by 0 and gets the
        // item's size in ResSceneObject.
        object = new C_TSceneObject(scene, this);
        object->CreateDummySprite(0, 0);
        break;
    case TypeSpline: {
        // The reference size starts at 0 by 0, which is what Init receives if the property gives
        // no values.
        ReadFloat(TPropertyId::PROPERTY_ORIGIN_SIZE, 0, refW);
        ReadFloat(TPropertyId::PROPERTY_ORIGIN_SIZE, 1, refH);
        auto* annotation = new C_TSceneObjectAnnotation(scene, this);
        annotation->Init(refW, refH, false, false);
        object = annotation;
        break;
    }
    case TypeStabiline: {
        ReadFloat(TPropertyId::PROPERTY_ORIGIN_SIZE, 0, refW);
        ReadFloat(TPropertyId::PROPERTY_ORIGIN_SIZE, 1, refH);
        auto* line = new C_TSceneObjectStabiline(scene, this);
        line->Init(refW, refH);
        object = line;
        break;
    }
    case TypeLinkline:
        object = new C_TSceneObjectLinkLine(scene, this);
        object->Init();
        break;
    // Leaves before m_sceneObject is set, so a type without an object has nothing to undo.
    default: return false;
    }
    m_sceneObject = object;
    object->SetItemType(m_type);
    C_TSceneObject* parentObject = parent->GetSceneObject();
    // A parent without an object, such as one that was not built, leaves this object directly in
    // its scene. The descendant test keeps two objects from becoming each other's parent.
    if (parentObject && !IsOwnSceneDescendant(parentObject)) object->SetParentObject(parentObject, true);
    return true;
}

// Reads the four values in the order x, y, z, angle into a local array first, so on failure the
// caller's variables are unchanged.
bool C_TItem::GetPosAngle(float& x, float& y, float& z, float& angle) const
{
    if (!FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)) {
        TLOG_ERROR(QStringLiteral("C_TItem::GetPosAngle() > property PROPERTY_POSITION_VALUE missing for itemID=") + Id(m_id));
        return false;
    }
    float v[4];
    for (int i = 0; i < 4; ++i) {
        if (!ReadFloat(I_TProperty::PROPERTY_POSITION_VALUE, i, v[i])) {
            TLOG_ERROR(QStringLiteral("C_TItem::PosSceneObject() > property PROPERTY_POSITION_VALUE missing a value for itemID=")
                       + Id(m_id));
            return false;
        }
    }
    x = v[0];
    y = v[1];
    z = v[2];
    angle = v[3];
    return true;
}

// A missing position fails the build, whereas magnet steps and dock are optional. Without a scene
// object there is nothing to place, and that is success.
bool C_TItem::PosSceneObject()
{
    if (!m_sceneObject) return true;
    float x = 0, y = 0, z = 0, angle = 0;
    if (!GetPosAngle(x, y, z, angle)) return false;
    qint32 stepX = 0, stepY = 0;
    const quint16 steps = TPropertyId::PROPERTY_MAGNET_STEPS;
    // Set before MoveTo, which snaps to these steps. Both values must be present; one alone is
    // ignored.
    if (ReadInt(steps, 0, stepX) && ReadInt(steps, 1, stepY)) m_sceneObject->SetMagnetSteps(stepX, stepY);
    // The item's own values, stored without writing them back (a table item of a running
    // package may not be writable here); MoveTo snaps to the grid itself when the room's
    // magnet is on.
    m_sceneObject->MoveTo(x, y);
    m_sceneObject->SetZValue(TItemNumbers::ToInt(z));
    m_sceneObject->SetAngleValue(angle);
    ApplyMargins();
    qint32 dock = 0;
    if (ReadInt(I_TProperty::PROPERTY_POSITION_DOCK, 0, dock)) m_sceneObject->SetDock(dock);
    return true;
}

namespace {
// Null for a null resource as well as for one of another kind. The helpers below rely on this and
// answer null or 0 instead of failing.
C_TResourceImage* ImageOf(C_TResource* resource)
{
    return dynamic_cast<C_TResourceImage*>(resource);
}

// The colour of a picture with the item's alpha; white when the picture has none.
QColor SpriteColor(C_TResource* resource, int alpha)
{
    const C_TResourceImage* image = ImageOf(resource);
    if (!image || !image->GetColor().isValid()) return QColor(255, 255, 255, 255);
    QColor c = image->GetColor();
    // The alpha comes from a property and may lie outside the range: 300 becomes 255 and -5
    // becomes 0.
    c.setAlpha(qBound(0, alpha, 255));
    return c;
}

// The root's texture and mask (loaded on demand); none for other kinds.
C_TTexture* TextureOf(C_TResource* resource)
{
    C_TResourceImage* image = ImageOf(resource);
    return image ? image->GetPixmap() : nullptr;
}

C_TBitMask* MaskOf(C_TResource* resource)
{
    C_TResourceImage* image = ImageOf(resource);
    return image ? image->GetBitMask() : nullptr;
}

int WidthOf(C_TResource* resource)
{
    C_TResourceImage* image = ImageOf(resource);
    return image ? image->GetWidth() : 0;
}

int HeightOf(C_TResource* resource)
{
    C_TResourceImage* image = ImageOf(resource);
    return image ? image->GetHeight() : 0;
}

int XOf(C_TResource* resource)
{
    const C_TResourceImage* image = ImageOf(resource);
    return image ? image->GetX() : 0;
}

int YOf(C_TResource* resource)
{
    const C_TResourceImage* image = ImageOf(resource);
    return image ? image->GetY() : 0;
}

// True when the picture is a part cut from another picture. Its x, y, width and height must then
// be given as the source rectangle, or the whole texture would be shown.
bool IsRectOfParent(C_TResource* resource)
{
    const C_TResourceImage* image = ImageOf(resource);
    return image && image->GetParent();
}
}  // namespace

// Gives a newly made object its content: picture, stream, text or plain size, by type. False makes
// EndSceneObject delete the object, so a sprite without a valid bitmap or a text without a font
// does not appear.
bool C_TItem::ResSceneObject()
{
    if (!m_sceneObject) return true;
    const QString itemId = Id(m_id);
    float w = 0, h = 0;
    // True when both width and height are there. If just one is, w may already be filled, so the
    // branches below test hasSize and not w.
    const bool hasSize =
        ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 0, w) && ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 1, h);
    switch (m_type) {
    case TypeSprite: {
        C_TSceneObject* image = m_sceneObject->ShowsPicture() ? m_sceneObject : nullptr;
        bool adjust = false;
        if (image && ReadBool(TPropertyId::PROPERTY_SPRITE_ADJUST_TO_BITMAP, 0, adjust)) image->SetAdjustToBitmap(adjust);
        C_TResource* resource = GetResource();
        C_TResourceImage* picture = ImageOf(resource);
        // The order of the tests matters: a null resource gives a null picture, which ends the
        // condition before GetType is called on it.
        if (!image || !picture || resource->GetType() != C_TResource::TBitmap) {
            TLOG_WARNING(QStringLiteral("C_TItem::ResSceneObject()  > invalid resource type (!bitmap) for item ID = ") + itemId);
            return false;
        }
        // Both fields record the resource as it is now. IsSceneObjectReady uses the first;
        // RefreshResourceState renews the second.
        m_resourceReady = resource->IsLive();
        m_resourceState = resource->IsInUse() ? 1 : 0;
        qint32 refW = 0, refH = 0;
        const quint16 origin = TPropertyId::PROPERTY_ORIGIN_SIZE;
        // The reference size comes from the item or from the picture, not a mix: if the second
        // value is missing, the first is replaced as well.
        if (!ReadInt(origin, 0, refW) || !ReadInt(origin, 1, refH)) {
            refW = WidthOf(resource);
            refH = HeightOf(resource);
        }
        if (!hasSize) {
            w = WidthOf(resource);
            h = HeightOf(resource);
        }
        // A new object: the initialiser of the picture's form makes its sprite.
        bool accepted = false;
        // Nine-slice is tested before the parent, so a picture with borders that is also a part of
        // another one takes this branch; its x and y are passed here too.
        if (picture->HasNineSlice())
            accepted = image->InitNineSlice(TextureOf(resource), MaskOf(resource), picture->GetX(), picture->GetY(), refW, refH,
                                            picture->GetBorder1(), picture->GetBorder2(), picture->GetBorder3(),
                                            picture->GetBorder4());
        else if (picture->GetParent())
            accepted = image->InitRect(TextureOf(resource), MaskOf(resource), picture->GetX(), picture->GetY(), refW, refH);
        else
            accepted = image->Init(TextureOf(resource), MaskOf(resource), refW, refH);
        if (!accepted) return false;
        const QColor color = SpriteColor(resource, GetColorAlpha());
        image->SetColorRGBA(color.red(), color.green(), color.blue(), color.alpha());
        // A hidden item does not mark its picture as seen, although the picture is set up for it.
        if (!GetFlag(FLAG_HIDE)) picture->MarkSeen();
        image->SetTileMode(picture->GetSpriteFlag());
        // Comes after the initialiser, which got the reference size. With an origin size of 100 by
        // 50 and an item size of 200 by 100, the sprite is made for 100 by 50 and then sized to
        // 200 by 100.
        image->SetSize(w, h);
        if (FindProperty(I_TProperty::PROPERTY_RESSOURCE_PRIVATE_VALUE)) {
            qint32 privateId = 0;
            ReadInt(I_TProperty::PROPERTY_RESSOURCE_PRIVATE_VALUE, 0, privateId);
            // Having the property but no usable id is an error, unlike not having the property at
            // all. privateId starts at 0, so a failed read ends here too.
            if (privateId == 0) {
                TLOG_WARNING(QStringLiteral("C_TItem::ResSceneObject() > invalid private resource ID = 0 for item ID = ") + itemId);
                return false;
            }
            C_TResource* privateImage = Resources() ? Resources()->GetResource(quint32(privateId)) : nullptr;
            if (!ImageOf(privateImage) || privateImage->GetType() != C_TResource::TBitmap) {
                TLOG_WARNING(QStringLiteral("C_TItem::ResSceneObject() > invalid private resource type (!bitmap) for item ID = ")
                             + itemId);
                return false;
            }
            image->SetPrivateImage(TextureOf(privateImage), MaskOf(privateImage));
            // A part of a larger picture needs its own offset in the shared texture; a picture of
            // its own starts at 0, 0.
            if (IsRectOfParent(privateImage))
                image->SetPrivateSrcRect(XOf(privateImage), YOf(privateImage), WidthOf(privateImage), HeightOf(privateImage));
            else
                image->SetPrivateSrcRect(0, 0, WidthOf(privateImage), HeightOf(privateImage));
        }
        // Tested here because ApplyHighlight treats a missing id as an error, while an item
        // without a highlight is normal. Its result becomes the result of the build.
        if (FindProperty(I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE))
            return ApplyHighlight(QStringLiteral("C_TItem::ResSceneObject()"));
        return true;
    }
    case TypeSpriteStream:
    case TypeSpriteStream2:
        // A stream may be missing at build time without failing the item: the lookup logs nothing,
        // and UpdateSceneObject brings the image in later.
        if (C_TResource* resource = ResolveResource()) {
            m_resourceReady = resource->IsLive();
            m_resourceState = resource->IsInUse() ? 1 : 0;
        }
        if (hasSize) m_sceneObject->SetSize(w, h);
        return true;
    case TypeText: {
        if (!m_sceneObject->ShowsText()) return true;
        const QString content = GetText();
        // Building needs the font itself.
        const C_TResourceFont* font = FindFont(true);
        if (!font) return false;
        // The box in whole units, as the item's size is read everywhere.
        const double box[2] = {hasSize ? double(TItemNumbers::ToInt(w)) : 0.0,
                               hasSize ? double(TItemNumbers::ToInt(h)) : 0.0};
        // Text, font and box go in first; range, alignment, wrapping and styles are then applied
        // to the text that is in place.
        m_sceneObject->Init(*font->GetFont(), box, content);
        ApplyTextRange();
        ApplyTextAlign();
        ApplyWordWrap();
        ApplyTextStyle(I_TProperty::PROPERTY_TEXT_UNDERLINE);
        ApplyTextStyle(I_TProperty::PROPERTY_TEXT_ITALIC);
        ApplyTextStyle(I_TProperty::PROPERTY_TEXT_BOLD);
        return true;
    }
    case TypeLayer:
        if (hasSize) m_sceneObject->SetSize(w, h);
        return true;
    default: return true;
    }
}

// Applies what does not depend on the kind of content, then the extras of pictures, strokes and
// link lines. It runs after ResSceneObject because origin and direction images need the sprite
// made there.
bool C_TItem::ApplySceneProperties()
{
    if (!m_sceneObject) return true;
    ApplyFlagsToSceneObject();
    QString callback;
    const C_TProperty* click = FindProperty(I_TProperty::PROPERTY_CLIC_CALLBACK);
    // The callback is taken from a property of type string with at least one value; otherwise no
    // click callback is set here.
    if (click && click->GetType() == I_TProperty::TString && click->GetSize() > 0 && click->GetString(0, callback))
        SetClickCallback(callback);
    ApplyColor();
    ApplyHighlightColor();
    // Asks the object for the type that NewSceneObject stored in it. Texts, layers and lines skip
    // the picture part.
    const int kind = m_sceneObject->GetItemType();
    if (kind == TypeSprite || kind == TypeSpriteStream || kind == TypeSpriteStream2) {
        const bool image = m_sceneObject->ShowsPicture();
        qint32 ox = 0, oy = 0;
        if (image && ReadInt(I_TProperty::PROPERTY_ORIGIN_POSITION, 0, ox) && ReadInt(I_TProperty::PROPERTY_ORIGIN_POSITION, 1, oy))
            m_sceneObject->SetOrigin(ox, oy);
        // The direction pictures go to the object's bitmap sprite.
        if (GetFlag(FLAG_3D_ISO) && image && m_sceneObject->GetSprite()) {
            const C_TProperty* values = FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
            const int count = values ? values->GetSize() : 0;
            for (int i = 0; i < count; ++i) {
                // Reset on each pass, so a value that cannot be read counts as 0 and is reported,
                // rather than repeating the id before it.
                qint32 id = 0;
                ReadInt(I_TProperty::PROPERTY_RESSOURCE_VALUE, i, id);
                if (id == 0) {
                    TLOG_WARNING(QStringLiteral("C_TItem::GetResource()  > invalid resource (ID = 0) at index ") + QString::number(i)
                                 + QStringLiteral(" for item ID = ") + Id(m_id));
                    return false;
                }
                C_TResource* resource = Resources() ? Resources()->GetResource(quint32(id)) : nullptr;
                if (!resource) {
                    TLOG_WARNING(QStringLiteral("C_TItem::GetResource()  > resource NULL at index ") + QString::number(i)
                                 + QStringLiteral(" for item ID = ") + Id(m_id));
                    return false;
                }
                // The direction images; the sprite ignores the indexes it has no slot for.
                m_sceneObject->SetIndexedImage(TextureOf(resource), MaskOf(resource), XOf(resource), YOf(resource),
                                               WidthOf(resource), HeightOf(resource), i);
            }
        }
    }
    m_sceneObject->SetHandLayout(GetFlag(FLAG_HAND_LAYOUT));
    m_sceneObject->Set3DIso(GetFlag(FLAG_3D_ISO));
    float width = 0;
    const bool hasWidth = ReadFloat(TPropertyId::PROPERTY_PEN_WIDTH, 0, width);
    // Each kind takes its own of these: the strokes' and the stabiline's pen, the strokes, the
    // stabiline's ends, the link line's width, arrows and target.
    if (hasWidth) m_sceneObject->SetPenWidth(width);
    if (FindProperty(I_TProperty::PROPERTY_SPLINE)) m_sceneObject->SplinesAdded();
    ApplyStabilinePoints();
    if (hasWidth) m_sceneObject->SetLineWidth(width);
    bool on = false;
    if (ReadBool(TPropertyId::PROPERTY_LINK_START_ARROW, 0, on)) m_sceneObject->SetStartArrow(on);
    if (ReadBool(TPropertyId::PROPERTY_LINK_END_ARROW, 0, on)) m_sceneObject->SetEndArrow(on);
    qint32 size = 0;
    if (ReadInt(TPropertyId::PROPERTY_LINK_ARROW_SIZE, 0, size)) m_sceneObject->SetArrowSize(size);
    // May build the target item inside this build, which is why g_building and g_buildDepth must
    // still count this item here.
    ApplyLinkTarget(true);
    // Comes last, when flags, size and content are known.
    m_sceneObject->UpdateVisibility();
    return true;
}

// Copies the flag words to the object. The record readers call it after changing the flags; if
// there is no object yet it does nothing, and the build calls it again through
// ApplySceneProperties.
void C_TItem::ApplyFlagsToSceneObject()
{
    if (!m_sceneObject) return;
    C_TSceneObject* o = m_sceneObject;
    // A text is never a drop target.
    o->m_focus = GetFlag(FLAG_FOCUS) && m_type != TypeText;
    o->m_move = GetFlag(FLAG_MOVE);
    o->m_container = GetFlag(FLAG_CONTAINER);
    o->m_linkable = GetFlag(FLAG_LINKABLE);
    o->SetNoScaleRender(GetFlag(FLAG_NO_SCALE_RENDER));
    o->m_noRotateRender = GetFlag(FLAG_NO_ROTATE_RENDER);
    o->m_releaseOnTop = GetFlag(FLAG_RELEASE_ON_TOP);
    // Two things hide an object: its own flag and lying directly under the hidden parent. Both are
    // needed, since a move to that parent leaves the flag as it is.
    o->SetVisible(!(GetFlag(FLAG_HIDE) || m_parentID == ItemHiddenParent));
    o->SetPrivateZone(GetFlag(FLAG_PRIVATE_ZONE));
    o->SetHidingZoneFlag(GetFlag(FLAG_HIDING_ZONE));
    o->m_keepOwnership = GetFlag(FLAG_KEEP_OWNERSHIP);
    // A private zone casts no shadow: the object leaves the sprite's switch as it is.
    o->SetShadow(GetFlag(FLAG_SHADOW));
    // The flag says the opposite of the field: an item without it scales its children.
    o->m_scalesChildren = !GetFlag(FLAG_NO_SCALE_CHILDREN);
}

// ---- the shown resource

C_TResource* C_TItem::ResolveResource() const
{
    C_TResourceManager* resources = Resources();
    qint32 index = 0, id = 0;
    // The index picks one of the listed resource ids and stays 0 if its property is missing. With
    // ids 10, 11, 12 and index 2 the result is resource 12.
    ReadInt(I_TProperty::PROPERTY_RESSOURCE_INDEX, 0, index);
    if (!resources || !ReadInt(I_TProperty::PROPERTY_RESSOURCE_VALUE, index, id) || id == 0) return nullptr;
    return resources->GetResource(quint32(id));
}

// Makes the same lookup as ResolveResource but logs a missing property or an id of 0. Use it where
// the item must have a resource and the other where it may have none.
C_TResource* C_TItem::GetResource() const
{
    if (!FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE)) {
        TLOG_WARNING(QStringLiteral("C_TItem::GetResource() > property PROPERTY_RESSOURCE_VALUE missing for itemID=") + Id(m_id));
        return nullptr;
    }
    qint32 index = 0, id = 0;
    ReadInt(I_TProperty::PROPERTY_RESSOURCE_INDEX, 0, index);
    if (!ReadInt(I_TProperty::PROPERTY_RESSOURCE_VALUE, index, id) || id == 0) {
        TLOG_WARNING(QStringLiteral("C_TItem::GetResource()  > invalid resource (ID = 0) at index ") + QString::number(index)
                     + QStringLiteral(" for item ID = ") + Id(m_id));
        return nullptr;
    }
    return Resources() ? Resources()->GetResource(quint32(id)) : nullptr;
}

// A text keeps its content in the property that holds resource ids for pictures, as strings and
// chosen by the same index.
QString C_TItem::GetText() const
{
    const C_TProperty* p = FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
    if (!p) {
        TLOG_WARNING(QStringLiteral("C_TItem::GetText() > property PROPERTY_RESSOURCE_VALUE missing for itemID=") + Id(m_id));
        return QString();
    }
    qint32 index = 0;
    ReadInt(I_TProperty::PROPERTY_RESSOURCE_INDEX, 0, index);
    QString text;
    // Type and range are checked first, so a property of another type or an index past the end
    // gives an empty text.
    if (p->GetType() == I_TProperty::TString && index >= 0 && index < p->GetSize()) p->GetString(index, text);
    return text;
}

int C_TItem::GetColorAlpha() const
{
    const C_TProperty* p = FindProperty(I_TProperty::PROPERTY_COLOR);
    qint32 alpha = 255;
    // The alpha is the fourth colour value, so a colour of three values counts as opaque. The
    // number is returned as stored; SpriteColor brings it into range.
    if (p && p->GetSize() > 3 && ReadInt(I_TProperty::PROPERTY_COLOR, 3, alpha)) return alpha;
    return 255;
}

// Asks for the data and shows the picture if it has changed. True means that a new picture was put
// in place; false also covers a picture still loading or unchanged. The resource must not be null.
bool C_TItem::LoadSpriteImage(C_TResource* resource)
{
    C_TSceneObject* image = m_sceneObject && m_sceneObject->ShowsPicture() ? m_sceneObject : nullptr;
    if (!image) return false;
    resource->RequestData();
    m_resourceReady = resource->IsLive();
    // The ready mark is updated before this return, so it stays right even when there is no new
    // picture to set.
    if (!resource->TakeChanged()) return false;
    // A new picture for the object's sprite; a rectangle of another picture shows that part.
    image->SetImage(TextureOf(resource), MaskOf(resource), WidthOf(resource), HeightOf(resource));
    if (IsRectOfParent(resource)) image->SetSrcRect(XOf(resource), YOf(resource), WidthOf(resource), HeightOf(resource));
    const QColor color = SpriteColor(resource, GetColorAlpha());
    image->SetColorRGBA(color.red(), color.green(), color.blue(), color.alpha());
    float w = 0, h = 0;
    // An item without a full size of its own follows the picture, so a new picture of another size
    // resizes the sprite.
    if (!ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 0, w) || !ReadFloat(I_TProperty::PROPERTY_SIZE_VALUE, 1, h))
        image->SetSize(WidthOf(resource), HeightOf(resource));
    return true;
}

// Stream counterpart of LoadSpriteImage, with the same meaning of the result. The object is
// checked before RequestData, so an item that shows no stream does not ask for data.
bool C_TItem::LoadStream(C_TResource* resource)
{
    C_TSceneObject* stream = m_sceneObject && m_sceneObject->ShowsStream() ? m_sceneObject : nullptr;
    C_TResourceStream* source = dynamic_cast<C_TResourceStream*>(resource);
    if (!stream) return false;
    resource->RequestData();
    m_resourceReady = resource->IsLive();
    if (!resource->TakeChanged()) return false;
    // Without a texture, the object is given a null image of 0 by 0.
    C_TTexture* texture = source ? source->GetTexture() : nullptr;
    stream->SetImage(texture, nullptr, texture ? texture->width() : 0, texture ? texture->height() : 0);
    // An image stream arrives in parts, which are handed over to the object; other streams just
    // ask for a redraw.
    if (C_TResourceImageStream* parts = dynamic_cast<C_TResourceImageStream*>(resource))
        stream->SetStreamList(parts->TakeParts());
    else
        stream->Invalidate();
    return true;
}

// Brings a changed picture or stream frame into the object and returns true just when something
// new was set. Texts, layers and lines return false.
bool C_TItem::UpdateSceneObject()
{
    if (!m_sceneObject) return false;
    if (m_type == TypeSprite) {
        C_TResource* resource = GetResource();
        if (!resource) {
            // With no resource the item must not pass as ready, so both state fields fall back. A
            // resource of the wrong type leaves them as they were.
            m_resourceReady = false;
            m_resourceState = 0;
            return false;
        }
        if (resource->GetType() != C_TResource::TBitmap) {
            TLOG_WARNING(QStringLiteral("C_TItem::UpdateSceneObject()  > invalid resource type (!bitmap) for item ID = ") + Id(m_id));
            return false;
        }
        return LoadSpriteImage(resource);
    }
    if (m_type == TypeSpriteStream || m_type == TypeSpriteStream2) {
        C_TResource* resource = GetResource();
        if (!resource) {
            m_resourceReady = false;
            m_resourceState = 0;
            return false;
        }
        if (resource->GetType() != C_TResource::TVideoStream && resource->GetType() != C_TResource::TImageStream) {
            TLOG_WARNING(QStringLiteral("C_TItem::UpdateSceneObject()  > invalid resource type (!stream) for item ID = ") + Id(m_id));
            return false;
        }
        return LoadStream(resource);
    }
    return false;
}

// Called for a changed property, with path as the prefix of the log message. Unlike
// UpdateSceneObject it returns true when the resource is usable, even if its picture is not loaded
// yet.
bool C_TItem::ReloadResource(const QString& path)
{
    if (!m_sceneObject) return true;
    if (m_type == TypeSprite) {
        C_TResource* resource = GetResource();
        if (!resource || resource->GetType() != C_TResource::TBitmap) {
            TLOG_WARNING(path + QStringLiteral("  > invalid resource type (!bitmap) for item ID = ") + Id(m_id));
            return false;
        }
        // A resource still loading is shown once it is ready (the item manager's pass).
        LoadSpriteImage(resource);
        return true;
    }
    // Asks the object and not the type, so an object that shows text gets its new string here.
    if (m_sceneObject->ShowsText()) {
        m_sceneObject->SetText(GetText());
        return true;
    }
    if (m_type == TypeSpriteStream || m_type == TypeSpriteStream2) {
        // Uses the quiet lookup: a stream item without a resource returns false with no message.
        C_TResource* resource = ResolveResource();
        if (!resource) {
            m_resourceReady = false;
            m_resourceState = 0;
            return false;
        }
        if (resource->GetType() != C_TResource::TVideoStream && resource->GetType() != C_TResource::TImageStream) {
            TLOG_WARNING(QStringLiteral("C_TItem::OnPropertyChanged()  > invalid resource type (!stream) for item ID = ") + Id(m_id));
            return false;
        }
        LoadStream(resource);
        return true;
    }
    return true;
}

// Gives a sprite its highlight picture. An item that is no sprite, or has no object yet, counts as
// success because there is nothing to set.
bool C_TItem::ApplyHighlight(const QString& path)
{
    C_TSceneObject* image = m_sceneObject && m_sceneObject->ShowsPicture() ? m_sceneObject : nullptr;
    if (!image || m_type != TypeSprite) return true;
    qint32 id = 0;
    // A missing property leaves the id at 0 and ends in the warning below, so callers check first
    // that the property exists.
    ReadInt(I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE, 0, id);
    if (id == 0) {
        TLOG_WARNING(path + QStringLiteral(" > invalid highlight resource ID = 0 for item ID = ") + Id(m_id));
        return false;
    }
    C_TResource* resource = Resources() ? Resources()->GetResource(quint32(id)) : nullptr;
    C_TResourceImage* picture = ImageOf(resource);
    if (!picture || resource->GetType() != C_TResource::TBitmap) {
        TLOG_WARNING(path + QStringLiteral(" > invalid highlight resource type (!bitmap) for item ID = ") + Id(m_id));
        return false;
    }
    image->SetHighlightImage(TextureOf(resource), MaskOf(resource));
    // Needed for a part of a larger picture, as with the private image; otherwise no source
    // rectangle is set.
    if (picture->GetParent())
        image->SetHighLightSrcRect(picture->GetX(), picture->GetY(), WidthOf(resource), HeightOf(resource));
    return true;
}

// Needs a visible object and a live resource together; m_resourceReady keeps the answer from the
// last load and does not ask the resource again.
bool C_TItem::IsSceneObjectReady() const
{
    return m_sceneObject && m_sceneObject->IsVisible() && m_resourceReady;
}

void C_TItem::RefreshResourceState()
{
    if (m_type != TypeSprite) return;
    if (C_TResource* resource = ResolveResource()) {
        // Called before IsInUse, so the stored state is the one after the release has been taken.
        resource->TakeRelease();
        m_resourceState = resource->IsInUse() ? 1 : 0;
    } else {
        m_resourceReady = false;
        m_resourceState = 0;
    }
}

void C_TItem::DeleteSceneObject()
{
    // The scene takes the object and its children out and deletes them at the end of the
    // frame; the object's DeleteChildren makes the item forget it.
    C_TSceneObject* object = m_sceneObject;
    if (object && object->GetScene()) object->GetScene()->RemoveObject(object);
    // Lets a later BeginSceneObject start a new build; with the old pointer kept, it would report
    // the item as built.
    m_sceneObject = nullptr;
}
