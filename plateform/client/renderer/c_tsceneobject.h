#pragma once
#include "slb_typeid.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QtGlobal>

class C_TBitMask;
class C_TItem;
class C_TItemSprite;
class C_TScene;
class C_TTexture;
class QFont;
class QString;

// The node of the scene graph: one per visible item of a table, owning the one sprite that
// draws it. It holds what the table shares about the item's place and look (position, angle,
// size, z, docking, parent, anchor, colour and fading, visibility, the item's flag mirrors,
// the private and hiding zones), animates moves, rotations and fades frame by frame, and
// writes the position, z and angle it is given back into the item's position property.
//
// Held by its scene, which deletes it at the end of the frame in which it left; owns its
// sprite until DeleteChildren hands it back. Parent, anchor target, anchored objects, scene
// and item are not owned. GUI thread only.
class C_TSceneObject
{
public:
    // One code set for docking, anchor sides and a scene's docked clipping area.
    enum DockCode : int {
        DK_None = 0,
        DK_Top = 1,
        DK_Bottom = 2,
        DK_Left = 3,
        DK_Right = 4,
        DK_TopLeft = 5,
        DK_TopRight = 6,
        DK_BottomLeft = 7,
        DK_BottomRight = 8,
        DK_Center = 9,
    };
    // The z of a private zone, and of an object being dragged.
    static constexpr int PRIVATE_ZONE_Z = 0xFFF0000;
    static constexpr int DRAG_Z = 0xFFF0;
    // The z of a released object above what it lands on (or alone), of a released 3-D iso
    // object, and the distance between hand cards.
    static constexpr int kReleaseZ = 32;
    static constexpr int k3DIsoZ = 1024;
    static constexpr double kHandSpacing = 160;
    // Remote position changes glide over this many milliseconds.
    static constexpr int kRemoteMoveMs = 60;

    C_TSceneObject(C_TScene* scene, C_TItem* item);
    virtual ~C_TSceneObject();
    C_TSceneObject(const C_TSceneObject&) = delete;
    C_TSceneObject& operator=(const C_TSceneObject&) = delete;

    // ---- virtual operations, in slot order
    // Forwards to OnInit; subclasses give it their arguments.
    virtual bool Init();
    // The construction defaults again, except scene, item, sprite, parent, anchor, anchored
    // objects, 3-D iso, source size, grab offset and rotation start and target.
    virtual void ResetTransform();
    // One frame: re-dock, fade, move, rotate. False asks the scene to delete the object.
    virtual bool Update(int elapsedMs);
    // The sprite's geometry is dirty and it paints fast.
    virtual void Invalidate();
    // Passes position, colours and layer to the sprite; false when it is not shown.
    virtual bool UpdateVisibility();
    // This object when its shown sprite is hit at the screen pixel (x, y), else null.
    virtual C_TSceneObject* HitTest(int x, int y, int tolerance);
    // The distance test is switched off for scene objects: always false.
    virtual bool IsFarFrom(int x, int y, double factor);
    // Takes the object out of its parent to travel with the pointer (slot and screen pixel):
    // true only when it asked the server for another user's item. Refused (false, nothing
    // changed) while the scene drag-scrolls, while the object is held or when it is not
    // movable. Traced with its arguments.
    virtual bool Grab(int pointer, int x, int y);
    // Lands the object: clamped into the scene, into the container under it or on top of the
    // object below, with OnDrop queued for the target and OnAttach dispatched to it, a new
    // zone and z, and the item given back unless it stays with its owner (releaseItem).
    // Answers the final UpdateVisibility. Traced with its argument.
    virtual bool Release(bool releaseItem);
    virtual void OnInit();
    // Releases the anchored objects and its own anchor, unbinds the item, leaves the parent
    // and deletes the sprite.
    virtual void DeleteChildren();
    // Called on the old parent (removed) and the new one of a child that changes parent.
    virtual void LinkChanged(C_TSceneObject* child, bool removed, bool finishMoves);
    // Position and angle in scene coordinates, through the parent chain.
    virtual void GetGlobalTransform(QPointF& position, double& angle) const;
    // Spreads the hand cards over one another (each 160 right of the card below), pushing on
    // the card above in turn.
    virtual void ArrangeInHand();
    virtual void SetAnchor(C_TSceneObject* target, double dx, double dy, int side, bool followRotation,
                           bool followVisiblePart);
    virtual void AddLinked(C_TSceneObject* object);
    virtual void RemoveLinked(C_TSceneObject* object);
    // Whether the object, zoomed, fits the scene's screen with the margin on each side.
    virtual bool FitsInsideScreen(int margin) const;
    virtual void SetVisible(bool visible);
    // The visible flag is set and the colour's alpha is not 0.
    virtual bool IsVisible() const;
    virtual void SetParentObject(C_TSceneObject* parent, bool finishMoves);
    // The user id of the owner of the zone that hides the object; 0 for none.
    virtual void SetHidingZone(quint64 owner);
    virtual quint64 GetHidingZone() const { return m_hidingOwner; }
    // Whether this client shows the object's private face.
    virtual void SetZone(bool privateFace);
    virtual bool GetZone() const { return m_privateFace; }

    // ---- what the item sets on its object's kind: each kind overrides the operations it
    // takes, and the others ignore the call (an initialiser answers false). The item asks
    // the Shows/Links queries before the steps only one kind takes (fonts, pictures,
    // streams, link targets), which also log or build other items.
    virtual bool ShowsText() const { return false; }
    // The picture kinds, the stream kind among them.
    virtual bool ShowsPicture() const { return false; }
    virtual bool ShowsStream() const { return false; }
    virtual bool LinksTarget() const { return false; }
    // Text.
    virtual bool Init(const QFont& font, const double size[2], const QString& text);
    virtual void SetText(const QString& text);
    virtual void SetTextRange(int lineCount, int firstLine);
    virtual void SetFont(const QFont& font);
    virtual void SetAlignment(int flags);
    virtual void SetWordWrap(bool on);
    virtual void SetBold(bool on);
    virtual void SetItalic(bool on);
    virtual void SetUnderline(bool on);
    // Pictures and streams.
    virtual bool Init(C_TTexture* texture, C_TBitMask* mask, int w, int h);
    virtual bool InitRect(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h);
    virtual bool InitNineSlice(C_TTexture* texture, C_TBitMask* mask, int x, int y, int w, int h, int left, int top,
                               int right, int bottom);
    virtual void SetTileMode(bool on);
    virtual bool SetImage(C_TTexture* texture, C_TBitMask* mask, int w, int h);
    virtual void SetSrcRect(int x, int y, int w, int h);
    virtual void SetHighlightImage(C_TTexture* texture, C_TBitMask* mask);
    virtual void SetHighLightSrcRect(int x, int y, int w, int h);
    virtual void SetPrivateImage(C_TTexture* texture, C_TBitMask* mask);
    virtual void SetPrivateSrcRect(int x, int y, int w, int h);
    // One of the 3-D iso direction pictures, on an object that has its sprite.
    virtual void SetIndexedImage(C_TTexture* texture, C_TBitMask* mask, double x, double y, double width,
                                 double height, int index);
    virtual void SetOrigin(int x, int y);
    virtual void SetAdjustToBitmap(bool on);
    virtual void SetStreamList(const QList<QRect>& areas);
    // Lines and strokes: the stabiline's and the annotation's pen, the link line's width.
    virtual void SetStartPoint(float x, float y);
    virtual void SetEndPoint(float x, float y);
    virtual void SetPenWidth(float width);
    virtual void SplinesAdded();
    virtual void UpdateSpline(int k);
    virtual void SetTarget(C_TSceneObject* target);
    virtual void SetLineWidth(float width);
    virtual void SetStartArrow(bool on);
    virtual void SetEndArrow(bool on);
    virtual void SetArrowSize(int size);
    // A stroke that a script draws with a pointer slot (an annotation's pen or eraser, a
    // stabiline's end): false on the other kinds, which draw none.
    virtual bool StartScriptStroke(bool eraser, int slot);
    // Ends it; undoable is false when the stroke leaves nothing to undo (an eraser's).
    virtual bool EndScriptStroke(int slot, bool& undoable);

    // ---- placing ("written": also stored in the item's position property)
    // Refused when the item may not be written; written when the item has the property.
    void SetPos(double x, double y);
    // Stores without writing, snapped to the magnet grid while the room's magnet is on.
    void MoveTo(double x, double y);
    void SetZ(int z);
    void SetAngle(double angle);
    void SetSize(double w, double h);
    void SetDock(int code);
    // Docks as SetDock with w by h in place of the sprite's size (nothing without scene).
    void SetDockCode(int code, int w, int h);
    void SetMarginRect(int left, int right, int top, int bottom);
    void SetColor(const QColor& colour);
    void SetColorRGBA(int r, int g, int b, int a);
    void SetSecondColor(const QColor& colour);
    void StartMoveTo(double x, double y, int durationMs);
    void StartRotateTo(double angle);
    void FinishMoves();
    void SetFading(double level, double speedPerSecond, bool stopAtZero);
    void SetFadePingPong(bool on) { m_fadePingPong = on; }
    void SetMagnetSteps(int x, int y);
    // Runs the fade and alpha steps, or the move and rotation steps, of Update alone.
    bool UpdateFade(int elapsedMs);
    void UpdateMoves(int elapsedMs);

    // ---- flags and zones
    void SetPrivateZone(bool on);
    bool IsPrivateZone() const { return m_privateZoneFlag; }
    bool IsInPrivateZone() const;
    void SetHidingZoneFlag(bool on) { m_hidingZoneFlag = on; }
    bool IsHidingZone() const { return m_hidingZoneFlag; }
    void SetNoScaleRender(bool on);
    void SetNoRotateRender(bool on) { m_noRotateRender = on; }
    void SetShadow(bool on);
    void Set3DIso(bool on);
    void SetHandLayout(bool on);
    // The sprite is placed on the anchor target's side, following it on screen.
    void PlaceOnAnchor();

    // ---- tree, scene, sprite
    int GetGlobalZ() const;
    void CreateDummySprite(int w, int h);
    void SetScene(C_TScene* scene);
    // The item-level reparent: through the item when there is one.
    void SetParent(C_TSceneObject* parent);
    bool IsOutsideView() const;
    void MarkForDeletion();
    void RemoveSprite();
    void SetZValue(int z) { m_zOrder = z; }
    void SetAngleValue(double angle)
    {
        m_rotation = angle;
    }
    void ClearSpriteItemId();
    void SetPendingDeletion(bool on) { m_pendingDeletion = on; }
    void SetDragging(bool on) { m_dragging = on; }
    void SetGrabbingPointer(int pointer) { m_grabbingPointer = pointer; }
    void SetItemType(int type) { m_itemType = type; }
    // The item shown; the view clears it on an object that fades out after its item went.
    void SetItem(C_TItem* item) { m_item = item; }
    void SetSourceSize(double w, double h);

    // ---- reading
    C_TScene* GetScene() const { return m_scene; }
    C_TItem* GetItem() const { return m_item; }
    C_TItemSprite* GetSprite() const { return m_sprite; }
    C_TSceneObject* GetParentObject() const { return m_parent; }
    // The objects whose parent this is, in the order they joined it.
    const QList<C_TSceneObject*>& GetChildObjects() const { return m_children; }
    quint32 GetItemID() const;
    quint64 GetItemOwner() const;
    bool HasShownSprite() const;
    int GetItemType() const { return m_itemType; }
    double GetWidth() const { return m_w; }
    double GetHeight() const { return m_h; }
    bool IsSizeChanged() const { return m_sizeChanged; }
    void ClearSizeChanged() { m_sizeChanged = false; }
    int GetDock() const { return m_dockCode; }
    QRectF GetMarginRect() const { return m_marginRect; }
    QPointF GetPos() const { return m_position; }
    double GetAngle() const { return m_rotation; }
    double GetFadeLevel() const { return m_fadeLevel; }
    double GetFadeSpeed() const { return m_fadeSpeed; }
    bool IsFadePingPong() const { return m_fadePingPong; }
    bool IsFadeStopAtZero() const { return m_fadeStopAtZero; }
    QColor GetColor() const { return m_tint; }
    QColor GetSecondColor() const { return m_secondColor; }
    int GetBaseAlpha() const { return m_baseAlpha; }
    int GetZ() const { return m_zOrder; }
    bool GetVisibleFlag() const { return m_visibleFlag; }
    bool IsDropTarget() const { return m_focus; }
    bool IsContainer() const { return m_container; }
    bool IsLinkable() const { return m_linkable; }
    bool IsMovable() const { return m_move; }
    bool IsDragging() const { return m_dragging; }
    bool IsPendingDeletion() const { return m_pendingDeletion; }
    bool IsReleaseOnTop() const { return m_releaseOnTop; }
    bool IsScreenFixed() const { return m_screenFixed; }
    bool IsUpright() const { return m_noRotateRender; }
    bool IsKeepOwnership() const { return m_keepOwnership; }
    int GetGrabbingPointer() const { return m_grabbingPointer; }
    C_TSceneObject* GetAnchorTarget() const { return m_anchorTarget; }
    QPointF GetAnchorOffset() const { return QPointF(m_anchorDx, m_anchorDy); }
    int GetAnchorSide() const { return m_anchorSide; }
    bool IsAnchorFollowingRotation() const { return m_anchorFollowsRotation; }
    bool IsAnchorFollowingVisiblePart() const { return m_anchorFollowsVisiblePart; }
    const QList<C_TSceneObject*>& GetAnchoredObjects() const { return m_anchored; }
    int GetMagnetStepX() const { return m_magnetStepX; }
    int GetMagnetStepY() const { return m_magnetStepY; }
    bool IsHandLayout() const { return m_isHandLayout; }
    bool Is3DIso() const { return m_is3DIso; }
    bool IsScalingChildren() const { return m_scalesChildren; }
    double GetSourceWidth() const { return m_sourceW; }
    double GetSourceHeight() const { return m_sourceH; }
    QPointF GetGrabOffset() const { return m_grabOffset; }
    void SetGrabOffset(const QPointF& offset) { m_grabOffset = offset; }
    QPointF GetMoveTarget() const { return m_moveTarget; }
    qint64 GetMoveDuration() const { return m_moveDuration; }
    double GetRotationTarget() const { return m_rotationTarget; }
    qint64 GetRotationDuration() const { return m_rotationDuration; }

    // ---- the item's flag mirrors, written by the item whenever its flags change
    bool m_focus = false;           // FLAG_FOCUS: drop target
    bool m_move = false;            // FLAG_MOVE: can be grabbed
    bool m_container = false;       // FLAG_CONTAINER
    bool m_linkable = false;        // FLAG_LINKABLE
    bool m_releaseOnTop = false;    // FLAG_RELEASE_ON_TOP
    bool m_keepOwnership = false;   // FLAG_KEEP_OWNERSHIP
    bool m_scalesChildren = true;   // not flag 19
    bool m_noRotateRender = false;  // FLAG_NO_ROTATE_RENDER: upright on screen

protected:
    // Hands over a new sprite (owned); the previous one goes.
    void SetSprite(C_TItemSprite* sprite);
    // The item may be written by this user (true without item).
    bool CanWriteItem() const;
    // Writes element i of the item's position property, silently, when it has one.
    void WritePosition(int index, double value);
    // The room's magnet setting.
    static bool IsMagnetOn();
    void Redock()
    {
        if (m_dockCode != DK_None) SetDock(m_dockCode);
    }
    void DockInParent(int code, int w, int h);
    void DockInScreen(int code, int w, int h);
    void StorePosition(const QPointF& p);
    // Visible, in a visible scene, under visible ancestors.
    bool IsShownInScene() const;
    // Position or anchor, colours, screen-fixed switch and layer to the shown sprite.
    void PassToSprite();
    // The angle PassToSprite gives an unanchored sprite: the object's, or upright on screen.
    virtual double SpriteAngle() const;
    bool IsAncestorOf(const C_TSceneObject* object) const;
    // Recomputes the in-private-zone mark of this object and, where it changes, below it.
    void RefreshPrivateZoneMark();
    // The object's own part of SetZone, without the children; the image classes also switch
    // their sprite's private face.
    virtual void StoreZone(bool privateFace);
    // A sprite made after construction: points, order id, parent sprite, layer, draw list.
    void AdoptSprite(C_TItemSprite* sprite);
    // Stores a docked position: written when allowed, stored anyway, then snapped.
    void PlaceDocked(const QPointF& p);
    // The parent rules of SetParentObject for a new parent.
    void ApplyZoneRules(C_TSceneObject* parent, bool wasInZone);
    void AskAcquireWithChildren();
    // The drop searches at the release pixel: the topmost container strictly larger than this
    // object (or the topmost drop target), and the hand card just below (or above) this one.
    C_TSceneObject* FindReleaseCandidate(const QPoint& q, bool container) const;
    C_TSceneObject* FindHandNeighbour(const QPoint& q, bool above) const;
    void ArrangeInHandOnce(QSet<const C_TSceneObject*>& arranged);

    C_TScene* m_scene = nullptr;
    int m_itemType = 0;
    double m_w = 0;
    double m_h = 0;
    bool m_sizeChanged = false;
    int m_dockCode = DK_None;
    QRectF m_marginRect;
    QPointF m_position;
    double m_rotation = 0;
    double m_fadeLevel = 1;
    double m_fadeSpeed = 0;
    bool m_fadePingPong = false;
    bool m_fadeStopAtZero = false;
    QColor m_tint = QColor(255, 255, 255, 255);
    QColor m_secondColor;
    int m_baseAlpha = 255;
    int m_zOrder = 0;
    bool m_visibleFlag = true;
    bool m_dragging = false;
    bool m_pendingDeletion = false;
    bool m_screenFixed = false;
    bool m_privateZoneFlag = false;
    bool m_hidingZoneFlag = false;
    bool m_privateFace = false;
    // This object or an ancestor is a private zone: kept by every change of parent or of the
    // flag, so that the test costs no walk up a peer's chain.
    bool m_inPrivateZone = false;
    C_TItemSprite* m_sprite = nullptr;  // owned
    int m_grabbingPointer = -1;
    C_TSceneObject* m_parent = nullptr;
    QList<C_TSceneObject*> m_children;  // the objects whose parent this is; not owned
    C_TSceneObject* m_anchorTarget = nullptr;
    double m_anchorDx = 0;
    double m_anchorDy = 0;
    bool m_anchorFollowsRotation = false;
    bool m_anchorFollowsVisiblePart = false;
    int m_anchorSide = DK_None;
    QList<C_TSceneObject*> m_anchored;  // not owned
    int m_magnetStepX = 0;
    int m_magnetStepY = 0;
    bool m_isHandLayout = false;
    bool m_is3DIso = false;
    C_TItem* m_item = nullptr;
    double m_sourceW = -1;
    double m_sourceH = -1;
    QPointF m_grabOffset;
    QPointF m_moveTarget;
    QPointF m_moveStart;
    double m_rotationStart = 0;
    double m_rotationTarget = 0;
    qint64 m_moveElapsed = 0;
    qint64 m_moveDuration = 0;
    qint64 m_rotationElapsed = 0;
    qint64 m_rotationDuration = 0;
    quint64 m_hidingOwner = 0;
};
OLK_TYPE_NAME(C_TSceneObject, "class C_TSceneObject")
