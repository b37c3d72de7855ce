/*
 * Binds C++ classes to the names scripts use. The value lists, the geometry types, the camera, the
 * scene and the colour are described here member by member, while the other classes bring a static
 * registration function of their own that is merely called. RegisterScriptClasses is the single
 * entry: it runs the local groups first and then those functions in a fixed, numbered order.
 * Nothing is stored in this code; the results live in the binding kit.
 */
#include "tscriptclasses.h"

#include "c_olkapp.h"
#include "c_olkbitmap.h"
#include "c_olkeditor.h"
#include "c_olkeventreceiver.h"
#include "c_olkfont.h"
#include "c_olkhand.h"
#include "c_olkhistory.h"
#include "c_olkinput.h"
#include "c_olklayer.h"
#include "c_olklinkline.h"
#include "c_olkpackage.h"
#include "c_olkpackagelist.h"
#include "c_olkqxlsxbook.h"
#include "c_olkrenderer.h"
#include "c_olkroomlist.h"
#include "c_olksettings.h"
#include "c_olksharedfile.h"
#include "c_olkshortcut.h"
#include "c_olkspline.h"
#include "c_olksprite.h"
#include "c_olkspritestream.h"
#include "c_olkstabiline.h"
#include "c_olkstream.h"
#include "c_olkstringlist.h"
#include "c_olksys.h"
#include "c_olksynchobjecthybrid.h"
#include "c_olksynchobjecthybridlist.h"
#include "c_olktext.h"
#include "c_olkulong32list.h"
#include "c_olkuser.h"
#include "c_tcamera.h"
#include "c_tcolor.h"
#include "c_tgui.h"
#include "c_tguichatprivatepanel.h"
#include "c_tguichatroompanel.h"
#include "c_tguicontactspanel.h"
#include "c_tguicreateaccountpanel.h"
#include "c_tguiedit.h"
#include "c_tguieditpanel.h"
#include "c_tguijoinpanel.h"
#include "c_tguiloginpanel.h"
#include "c_tguinotificationpanel.h"
#include "c_tguiratingpanel.h"
#include "c_tguirightpanel.h"
#include "c_tguisavemeetingspanel.h"
#include "c_tguisettingspanel.h"
#include "c_tguiwebcamspanel.h"
#include "c_tguiwebview.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "slb.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

namespace {
// QList's append is overloaded (one element, or a whole list): the one-element form.
template <class T>
constexpr auto AppendOne()
{
    // The cast picks the overload by its parameter type. A bare &QList<T>::append would be
    // ambiguous, and set() could not deduce which member it is given.
    return static_cast<void (QList<T>::*)(const T&)>(&QList<T>::append);
}

// Each chain pairs a script name with a member pointer. The string is what scripts must write, and
// Lua compares names by case: "takefirst" and "removeAt" follow no common style, so a changed
// letter breaks the scripts that call it. Members come either from the wrapper class or, through
// the T_ aliases, straight from QList.
void RegisterLists()
{
    using T_Strings = QList<QString>;
    // object__index and object__newindex tie reading and assigning list[i] to the wrapper's GetAt
    // and SetAt. Of the plain QList members, empty only asks whether the list has no elements,
    // while clear is the one that removes them; length and size give the same count.
    OLK::Class<C_OLKStringList>("StringList")
        .constructor()
        .object__index(&C_OLKStringList::GetAt)
        .object__newindex(&C_OLKStringList::SetAt)
        .set("at", &C_OLKStringList::At)
        .set("takefirst", &C_OLKStringList::TakeFirst)
        .set("append", AppendOne<QString>())
        .set("clear", &T_Strings::clear)
        .set("empty", &T_Strings::empty)
        .set("length", &T_Strings::length)
        .set("size", &T_Strings::size)
        .set("takelast", &C_OLKStringList::TakeLast);

    using T_Numbers = QList<quint32>;
    // Beyond what StringList offers, this list can remove and insert at a position and test for a
    // value. Here contains compares the numbers themselves.
    OLK::Class<C_OLKULong32List>("ULong32List")
        .constructor()
        .object__index(&C_OLKULong32List::GetAt)
        .object__newindex(&C_OLKULong32List::SetAt)
        .set("at", &C_OLKULong32List::At)
        .set("append", AppendOne<quint32>())
        .set("clear", &T_Numbers::clear)
        .set("empty", &T_Numbers::empty)
        .set("removeAt", &C_OLKULong32List::RemoveAt)
        .set("insert", &C_OLKULong32List::InsertAt)
        .set("length", &T_Numbers::length)
        .set("size", &T_Numbers::size)
        .set("takefirst", &C_OLKULong32List::TakeFirst)
        .set("takelast", &C_OLKULong32List::TakeLast)
        .set("contains", &T_Numbers::contains);

    using T_Packages = QList<C_OLKPackage*>;
    // Elements are raw pointers, so clear drops the pointers and deletes no package. Adding goes
    // through the wrapper's own Append, not the AppendOne cast used by the two lists above.
    OLK::Class<C_OLKPackageList>("PackageList")
        .constructor()
        .object__index(&C_OLKPackageList::GetAt)
        .object__newindex(&C_OLKPackageList::SetAt)
        .set("at", &C_OLKPackageList::At)
        .set("takefirst", &C_OLKPackageList::TakeFirst)
        .set("append", &C_OLKPackageList::Append)
        .set("clear", &T_Packages::clear)
        .set("empty", &T_Packages::empty)
        .set("length", &T_Packages::length)
        .set("size", &T_Packages::size)
        .set("takelast", &C_OLKPackageList::TakeLast)
        // By identity: the list holds pointers.
        .set("contains", &T_Packages::contains);

    // This list describes itself in its own class, so its script names are not found here. It
    // still belongs to the list group and therefore runs before the numbered calls.
    C_OLKSynchObjectHybridList::RegisterScriptClass();
}

// The four geometry types are Qt's own, bound without a wrapper class.
void RegisterGeometry()
{
    // constructor() without types binds the default constructor: a script gets a point at (0, 0)
    // and sets the coordinates afterwards. The coordinates are floating point, unlike those of
    // Point below.
    OLK::Class<QPointF>("PointF")
        .constructor()
        .set("SetX", &QPointF::setX)
        .set("GetX", &QPointF::x)
        .set("SetY", &QPointF::setY)
        .set("GetY", &QPointF::y);
    // The same four script names as PointF, but over whole numbers.
    OLK::Class<QPoint>("Point")
        .constructor()
        .set("SetX", &QPoint::setX)
        .set("GetX", &QPoint::x)
        .set("SetY", &QPoint::setY)
        .set("GetY", &QPoint::y);
    // In Qt, setX and setLeft move the left edge and leave the right one in place, so the width
    // changes and the order of calls matters. From a new rectangle, SetX(10) then SetWidth(5)
    // gives x 10 and width 5. SetWidth(5) first puts the right edge at 4, and SetX(10) then leaves
    // a width of 4 - 10 + 1 = -5. SetY and SetTop act likewise on the height. GetRight is left +
    // width - 1, so the first order gives 14.
    OLK::Class<QRect>("Rect")
        .constructor()
        .set("SetX", &QRect::setX)
        .set("GetX", &QRect::x)
        .set("SetY", &QRect::setY)
        .set("GetY", &QRect::y)
        .set("SetWidth", &QRect::setWidth)
        .set("GetWidth", &QRect::width)
        .set("SetHeight", &QRect::setHeight)
        .set("GetHeight", &QRect::height)
        .set("SetTop", &QRect::setTop)
        .set("GetTop", &QRect::top)
        .set("SetBottom", &QRect::setBottom)
        .set("GetBottom", &QRect::bottom)
        .set("SetLeft", &QRect::setLeft)
        .set("GetLeft", &QRect::left)
        .set("SetRight", &QRect::setRight)
        .set("GetRight", &QRect::right);
    // Same names as Rect and the same effect of SetX on the width, but the right edge is x + width
    // with no 1 taken off: x 10 and width 5 give 15 here, against 14 for Rect. A script that swaps
    // one type for the other has to allow for that, and for the bottom edge too.
    OLK::Class<QRectF>("RectF")
        .constructor()
        .set("SetX", &QRectF::setX)
        .set("GetX", &QRectF::x)
        .set("SetY", &QRectF::setY)
        .set("GetY", &QRectF::y)
        .set("SetWidth", &QRectF::setWidth)
        .set("GetWidth", &QRectF::width)
        .set("SetHeight", &QRectF::setHeight)
        .set("GetHeight", &QRectF::height)
        .set("SetTop", &QRectF::setTop)
        .set("GetTop", &QRectF::top)
        .set("SetBottom", &QRectF::setBottom)
        .set("GetBottom", &QRectF::bottom)
        .set("SetLeft", &QRectF::setLeft)
        .set("GetLeft", &QRectF::left)
        .set("SetRight", &QRectF::setRight)
        .set("GetRight", &QRectF::right);
}

// The scene's camera and the scene, bound without a wrapper class and without a
// constructor: scripts only reach the view's own.
void RegisterCameraAndScene()
{
    // NoCopy is the instance policy for objects that must keep their identity, in contrast to the
    // value types above, which use the default policy. The target position and target scale can be
    // set from a script, but no getter is bound for them, nor for the zoom range.
    OLK::Class<C_TCamera, OLK::Instance::NoCopy>("Camera")
        .set("SetPositionAndScale", &C_TCamera::SetPositionAndScale)
        .set("SetPosition", &C_TCamera::SetPosition)
        .set("SetDestPosition", &C_TCamera::SetDestPosition)
        .set("GetPosition", &C_TCamera::GetPosition)
        .set("SetScale", &C_TCamera::SetScale)
        .set("GetScale", &C_TCamera::GetScale)
        .set("SetDestScale", &C_TCamera::SetDestScale)
        .set("SetAngle", &C_TCamera::SetAngle)
        .set("GetAngle", &C_TCamera::GetAngle)
        .set("SetZoomRange", &C_TCamera::SetZoomRange)
        .set("SetMargin", &C_TCamera::SetMargin)
        .set("GetMargin", &C_TCamera::GetMargin);

    // GetID has no setter beside it, so scripts can read the identifier but not change it through
    // this binding. "Contraint" in the last four names is the spelling scripts have to use;
    // correcting the strings here would break their calls.
    OLK::Class<C_TScene, OLK::Instance::NoCopy>("Scene")
        .set("GetID", &C_TScene::GetID)
        .set("SetActive", &C_TScene::SetActive)
        .set("GetActive", &C_TScene::GetActive)
        .set("SetVisible", &C_TScene::SetVisible)
        .set("GetVisible", &C_TScene::GetVisible)
        .set("SetCamera", &C_TScene::SetCamera)
        .set("GetCamera", &C_TScene::GetCamera)
        .set("GetWidth", &C_TScene::GetWidth)
        .set("GetHeight", &C_TScene::GetHeight)
        .set("ScreenToScene", &C_TScene::ScreenToScene)
        .set("SceneToScreen", &C_TScene::SceneToScreen)
        .set("AutoZoomAllObjects", &C_TScene::AutoZoomAllObjects)
        .set("SetClippingArea", &C_TScene::SetClippingArea)
        .set("GetClippingArea", &C_TScene::GetClippingArea)
        .set("SetScrollingArea", &C_TScene::SetScrollingArea)
        .set("GetScrollingArea", &C_TScene::GetScrollingArea)
        .set("FindObject", &C_TScene::FindObject)
        .set("FindClosestObject", &C_TScene::FindClosestObject)
        .set("FindFurthestObject", &C_TScene::FindFurthestObject)
        .set("SetContraintAreaActivatedFlag", &C_TScene::SetContraintAreaActivatedFlag)
        .set("GetContraintAreaActivatedFlag", &C_TScene::GetContraintAreaActivatedFlag)
        .set("SetContraintAreaRect", &C_TScene::SetContraintAreaRect)
        .set("GetContraintAreaRect", &C_TScene::GetContraintAreaRect);
}

void RegisterColor()
{
    // The constructor is bound with four int parameters, so a script supplies all four when it
    // makes a colour. Only SetNamedColor is C_TColor's own member; the component getters and
    // setters are those of QColor, whose integer components run from 0 to 255.
    OLK::Class<C_TColor>("Color")
        .constructor<int, int, int, int>()
        .set("SetNamedColor", &C_TColor::SetNamedColor)
        .set("GetRed", &QColor::red)
        .set("GetGreen", &QColor::green)
        .set("GetBlue", &QColor::blue)
        .set("GetAlpha", &QColor::alpha)
        .set("SetRed", &QColor::setRed)
        .set("SetGreen", &QColor::setGreen)
        .set("SetBlue", &QColor::setBlue)
        .set("SetAlpha", &QColor::setAlpha);
}
}  // namespace

void RegisterScriptClasses()
{
    // These four groups carry no number: the count in the comments below starts after them.
    RegisterLists();
    RegisterGeometry();
    RegisterCameraAndScene();
    RegisterColor();
    // The numbers give the place of each call in the sequence, not a count of classes: this first
    // one registers functions. A call put in between shifts every later number, including the row
    // ranges named in the comments.
    C_OLKSys::RegisterScriptFunctions();  // 1
    C_OLKApp::RegisterScriptClass();         // 2
    C_OLKSettings::RegisterScriptClass();    // 3
    C_OLKRenderer::RegisterScriptClasses();  // 4
    // The script classes of table items, rows 5 to 12.
    C_OLKSynchObject::RegisterScriptClass();
    C_OLKSprite::RegisterScriptClass();
    C_OLKSpriteStream::RegisterScriptClass();
    C_OLKLayer::RegisterScriptClass();
    C_OLKSpline::RegisterScriptClass();
    C_OLKLinkLine::RegisterScriptClass();
    C_OLKStabiline::RegisterScriptClass();
    C_OLKText::RegisterScriptClass();
    // The resource wrappers, rows 13 to 15.
    C_OLKBitmap::RegisterScriptClass();
    C_OLKStream::RegisterScriptClass();
    C_OLKFont::RegisterScriptClass();
    // The registration functions of the other script classes follow here, in their order.
    C_OLKSharedFile::RegisterScriptClass();     // 16
    C_TRoom::RegisterScriptClass();             // 17
    C_OLKShortcut::RegisterScriptClass();       // 18
    C_OLKHand::RegisterScriptClass();           // 19
    C_OLKUser::RegisterScriptClass();           // 20
    C_OLKEventReceiver::RegisterScriptClass();  // 21
    C_OLKHistory::RegisterScriptClass();        // 22
    C_OLKEditor::RegisterScriptClass();         // 23
    // Rows 24 to 39 are the C_TGUI family, with C_TGUI itself after its panels, the web view and
    // the edit field.
    C_TGUIChatRoomPanel::RegisterScriptClass();       // 24
    C_TGUIChatPrivatePanel::RegisterScriptClass();    // 25
    C_TGUIContactsPanel::RegisterScriptClass();       // 26
    C_TGUIRatingPanel::RegisterScriptClass();         // 27
    C_TGUICreateAccountPanel::RegisterScriptClass();  // 28
    C_TGUIJoinPanel::RegisterScriptClass();           // 29
    C_TGUIEditPanel::RegisterScriptClass();           // 30
    C_TGUILoginPanel::RegisterScriptClass();          // 31
    C_TGUISaveMeetingsPanel::RegisterScriptClass();   // 32
    C_TGUISettingsPanel::RegisterScriptClass();       // 33
    C_TGUIWebcamsPanel::RegisterScriptClass();        // 34
    C_TGUINotificationPanel::RegisterScriptClass();   // 35
    C_TGUIRightPanel::RegisterScriptClass();          // 36
    C_TGUIWebview::RegisterScriptClass();             // 37
    C_TGUIEdit::RegisterScriptClass();                // 38
    C_TGUI::RegisterScriptClass();                    // 39
    // A new script class needs its include above and its call in this list; writing its
    // registration function alone does not make it visible to scripts.
    C_OLKInput::RegisterScriptClass();          // 40
    C_OLKPackage::RegisterScriptClass();        // 41
    C_OLKRoomList::RegisterScriptClass();       // 42
    C_OLKExcelBook::RegisterScriptClass();      // 43
    C_OLKExcelSheet::RegisterScriptClass();     // 44
}
