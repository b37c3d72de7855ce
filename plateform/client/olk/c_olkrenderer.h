#pragma once
#include "c_olksynchobjecthybridlist.h"
#include "i_olk.h"
#include "slb_typeid.h"

class C_OLKRendererMapScene;
class C_OLKSynchObject;
class C_TItem;

// The script class "Renderer": the renderer view's widget size, hit tests at a widget pixel
// across the active scenes (topmost first), and the scene map. Holds nothing: every call goes
// to the view the controller made, so all renderers are interchangeable. Without a view, a
// display or a widget the size reads 0 x 0, the setters do nothing and the searches find
// nothing. Scripts own the renderers they make (NoCopy). GUI thread only.
class C_OLKRenderer : public I_OLK
{
public:
    C_OLKRenderer();
    ~C_OLKRenderer() override;

    // The widget's size, or the main window's while the widget is hidden.
    int GetWidth() const;
    int GetHeight() const;
    // Place the widget at (0, 0) with the size; nothing in full-screen mode.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    // The topmost item under the widget pixel that passes the filters: flag -1 takes every
    // item, another only items with that flag; the excluded object's scene object and its
    // tree are left out; accumulated z at most highestZ (negative: the scene's default);
    // margin for each hit test. Scenes from the top, active only; the first with a hit wins.
    C_TItem* FindItem(int x, int y, short flag, C_OLKSynchObject* excluded, int highestZ, int margin) const;
    // Up to count of the items under the pixel, topmost first, the higher scenes' first;
    // their script objects (made when an item has none). One whose object cannot be made is
    // left out.
    C_OLKSynchObjectHybridList FindNObjects(unsigned int count, int x, int y, short flag, C_OLKSynchObject* excluded,
                                            int highestZ, int margin) const;
    const C_OLKRendererMapScene& GetScene() const;

    // "MapRendererScene", then "Renderer", once per script state (the class-registration hub).
    static void RegisterScriptClasses();
};
OLK_TYPE_NAME(C_OLKRenderer, "class C_OLKRenderer")
