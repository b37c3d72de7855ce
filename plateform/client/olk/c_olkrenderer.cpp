/*
 * Passes script calls about the renderer's size and hit tests on to the one renderer view, fetched
 * anew at every call, so a view that comes or goes between calls is handled. Both searches turn
 * the excluded script object into its scene object, ask the view's display for items and then give
 * back the items' script objects. One search is bound through a hand-written call object, because
 * its result must be pushed under a chosen class; the other methods are bound directly. The size
 * setters all end in SetSize, which limits the values.
 */
#include "c_olkrenderer.h"

#include "c_olkrenderermapscene.h"
#include "c_olksynchobject.h"
#include "c_olksynchobjecthybrid.h"
#include "c_titem.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "slb.h"
#include "tguithread.h"
#include "tinstancecounters.h"

#include <QWidget>

#include <climits>

namespace {
// Shared by constructor and destructor, so that both count under the same name.
const QString kRendererCounter = QStringLiteral("C_OLKRenderer");

// Null without a view as well as for a view without a display, so callers need a single check.
C_TRendererDisplay* RendererDisplay()
{
    const C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    return view ? view->GetDisplay() : nullptr;
}

// The excluded object's scene object; none for nil, another class, or an object whose item
// has none.
C_TSceneObject* ExcludedSceneObject(C_OLKSynchObject* excluded)
{
    C_TItem* item = excluded ? excluded->GetItem() : nullptr;
    return item ? item->GetSceneObject() : nullptr;
}

// [renderer, x, y, flag, excluded, highest z, margin] -> [the found item's script object as a
// "SynchObject" of its own class, or nil]: under the static result type it would be taken for
// a "SynchObject" by every conversion.
class FC_FindObject : public OLK::FuncCall
{
public:
    FC_FindObject()
    {
        using OLK::TypeID;
        // Declares the result and the six arguments without the renderer itself. The types must
        // keep the order of the argument list in call() and of FindItem's parameters.
        setSignature(TypeID::of<C_OLKSynchObjectHybrid*>(), {TypeID::of<int>(), TypeID::of<int>(), TypeID::of<short>(),
                                                             TypeID::of<C_OLKSynchObject*>(), TypeID::of<int>(),
                                                             TypeID::of<int>()});
    }

    int call(lua_State* L) override
    {
        C_OLKRenderer* renderer = nullptr;
        if (!OLK::Private::Type<C_OLKRenderer*>::get(L, 1, renderer)) return OLK::Private::kRaise;
        if (!renderer) return OLK::Private::Raise(L, "Invalid object for this method");
        constexpr int kExpected = 6;
        // The stack also holds the renderer in slot 1: a full call has a top of 7, which gives 6.
        // No argument is optional, so 5 or 7 raise an error.
        const int given = lua_gettop(L) - 1;
        if (given != kExpected) return OLK::Private::RaiseArgumentCount(L, given, kExpected);
        C_TItem* found = nullptr;
        // Conversion starts at slot 2, after the renderer. The lambda returns nothing, so the item
        // comes out through the captured reference and stays null when nothing is hit.
        const int converted = OLK::Private::Arguments<int, int, short, C_OLKSynchObject*, int, int>::run<void>(
            L, 2,
            [renderer, &found](int x, int y, short flag, C_OLKSynchObject* excluded, int highestZ, int margin) {
                found = renderer->FindItem(x, y, flag, excluded, highestZ, margin);
            },
            std::make_index_sequence<kExpected>{});
        if (converted == OLK::Private::kRaise) return OLK::Private::kRaise;
        OLK::ClassInfo* presented = nullptr;
        if (!OLK::Private::FindClass<C_OLKSynchObjectHybrid>(L, presented)) return OLK::Private::kRaise;
        // True asks for a script object to be made when the item has none yet. Without a hit a
        // null object is pushed, and the call still returns one value.
        C_OLKSynchObject* object = found ? found->GetSynchObject(true) : nullptr;
        return C_OLKSynchObject::PushAs(L, object, presented) ? 1 : OLK::Private::kRaise;
    }
};
}  // namespace

C_OLKRenderer::C_OLKRenderer()
{
    CountInstanceCreated(kRendererCounter);
}

C_OLKRenderer::~C_OLKRenderer()
{
    CountInstanceDeleted(kRendererCounter);
}

int C_OLKRenderer::GetWidth() const
{
    TASSERT_GUI_THREAD();
    // The zeros are what a script reads when there is no view to fill them in.
    int width = 0;
    int height = 0;
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->GetSize(width, height);
    return width;
}

int C_OLKRenderer::GetHeight() const
{
    TASSERT_GUI_THREAD();
    int width = 0;
    int height = 0;
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->GetSize(width, height);
    return height;
}

void C_OLKRenderer::SetWidth(int width)
{
    // Keeps the other dimension by reading it back first, since the view only takes both together.
    SetSize(width, GetHeight());
}

void C_OLKRenderer::SetHeight(int height)
{
    SetSize(GetWidth(), height);
}

void C_OLKRenderer::SetSize(int width, int height)
{
    TASSERT_GUI_THREAD();
    // Qt bounds a widget's size to these anyway; outside them its rectangle arithmetic
    // overflows (a width of -2^31 from a script).
    width = qBound(0, width, QWIDGETSIZE_MAX);
    // For example, -1 becomes 0 and 20000000 becomes 16777215.
    height = qBound(0, height, QWIDGETSIZE_MAX);
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->SetSize(width, height);
}

C_TItem* C_OLKRenderer::FindItem(int x, int y, short flag, C_OLKSynchObject* excluded, int highestZ, int margin) const
{
    TASSERT_GUI_THREAD();
    C_TRendererDisplay* display = RendererDisplay();
    return display ? display->FindObjectAt(x, y, flag, ExcludedSceneObject(excluded), highestZ, margin) : nullptr;
}

C_OLKSynchObjectHybridList C_OLKRenderer::FindNObjects(unsigned int count, int x, int y, short flag,
                                                       C_OLKSynchObject* excluded, int highestZ, int margin) const
{
    TASSERT_GUI_THREAD();
    C_OLKSynchObjectHybridList list;
    C_TRendererDisplay* display = RendererDisplay();
    if (!display || count == 0) return list;
    // A negative count arrives as a huge one: no limit.
    const int limit = count > unsigned(INT_MAX) ? INT_MAX : int(count);
    // A count of -1 arrives as 4294967295 and gives a limit of 2147483647, while 5 stays 5. The
    // limit applies to items, so one left out below for want of an object is not made up for by a
    // further item.
    const QList<C_TItem*> items = display->FindNObjectsAt(limit, x, y, flag, ExcludedSceneObject(excluded), highestZ, margin);
    for (C_TItem* item : items)
        if (C_OLKSynchObject* object = item->GetSynchObject(true)) list.Append(object);
    return list;
}

const C_OLKRendererMapScene& C_OLKRenderer::GetScene() const
{
    return C_OLKRendererMapScene::Shared();
}

void C_OLKRenderer::RegisterScriptClasses()
{
    // Comes first because GetScene, bound below, returns an object of this class.
    C_OLKRendererMapScene::RegisterScriptClass();
    OLK::Class<C_OLKRenderer, OLK::Instance::NoCopy>("Renderer")
        .constructor()
        .set("SetWidth", &C_OLKRenderer::SetWidth)
        .set("GetWidth", &C_OLKRenderer::GetWidth)
        .set("SetHeight", &C_OLKRenderer::SetHeight)
        .set("GetHeight", &C_OLKRenderer::GetHeight)
        .set("FindObject", OLK::New<FC_FindObject>())
        .set("FindNObjects", &C_OLKRenderer::FindNObjects)
        .set("SetSize", &C_OLKRenderer::SetSize)
        .set("GetScene", &C_OLKRenderer::GetScene);
}
