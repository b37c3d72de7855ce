#pragma once
#include "slb.h"

#include <QPointer>

class C_TWidgetLua;
class I_TAdminGUI;

// The base of every script-visible wrapper of a panel: it points to one panel, which it does
// not own (null for a wrapper without one), and forwards to it. Its eleven virtual operations
// forward, in this order, to the panel's first eleven; derived wrappers do not override
// them. With the ten plain operations they are the 21 script methods every wrapper shares.
// Without a panel every method does nothing and gives 0 or false. The window's panels
// outlive every script state; a panel deleted first leaves its wrappers without one.
// Scripts hold wrappers by reference and never copy them. There is no virtual destructor:
// a wrapper is deleted as its own class. GUI thread only.
class C_TGUIWidget
{
public:
    explicit C_TGUIWidget(C_TWidgetLua* widget);
    C_TGUIWidget(const C_TGUIWidget&) = delete;
    C_TGUIWidget& operator=(const C_TGUIWidget&) = delete;

    virtual int GetDock();
    // Stores only: the panel moves at its next repositioning.
    virtual void SetDock(int mode);
    virtual int GetMarginLeft();
    virtual int GetMarginRight();
    virtual int GetMarginTop();
    virtual int GetMarginBottom();
    // Each margin setter stores the value and repositions the panel in its parent.
    virtual void SetMarginLeft(int margin);
    virtual void SetMarginRight(int margin);
    virtual void SetMarginTop(int margin);
    virtual void SetMarginBottom(int margin);
    virtual void GiveFocus();

    // The centre offsets of the panel, not its position; a setter repositions the panel in
    // its parent's current size.
    void SetX(int x);
    int GetX() const;
    void SetY(int y);
    int GetY() const;
    // A floating panel only, keeping its other side and its place.
    void SetWidth(int width);
    int GetWidth() const;
    void SetHeight(int height);
    int GetHeight() const;
    // The panel's own SetVisible, then a repaint; nothing without a panel.
    void SetVisible(bool visible);
    // False also while a parent of the panel is hidden.
    bool GetVisible() const;

    C_TWidgetLua* GetWidget() const;

    // The groups of common names that each wrapper's registration binds in its own order:
    // geometry "SetX" to "GetHeight", visibility "SetVisible" and "GetVisible", docking
    // "GetDock" to "GetMarginBottom", focus "GiveFocus". Binding them records this class as
    // the wrapper's base.
    template <class T, class P>
    static OLK::Class<T, P>& BindGeometry(OLK::Class<T, P>& registration);
    template <class T, class P>
    static OLK::Class<T, P>& BindVisibility(OLK::Class<T, P>& registration);
    template <class T, class P>
    static OLK::Class<T, P>& BindDocking(OLK::Class<T, P>& registration);
    template <class T, class P>
    static OLK::Class<T, P>& BindFocus(OLK::Class<T, P>& registration);

protected:
    ~C_TGUIWidget();

    // The controller's main-window interface; null before the window attaches itself.
    static I_TAdminGUI* Window();

    QPointer<C_TWidgetLua> m_widget;
};
OLK_TYPE_NAME(C_TGUIWidget, "class C_TGUIWidget")

template <class T, class P>
OLK::Class<T, P>& C_TGUIWidget::BindGeometry(OLK::Class<T, P>& registration)
{
    return registration.set("SetX", &C_TGUIWidget::SetX)
        .set("GetX", &C_TGUIWidget::GetX)
        .set("SetY", &C_TGUIWidget::SetY)
        .set("GetY", &C_TGUIWidget::GetY)
        .set("SetWidth", &C_TGUIWidget::SetWidth)
        .set("GetWidth", &C_TGUIWidget::GetWidth)
        .set("SetHeight", &C_TGUIWidget::SetHeight)
        .set("GetHeight", &C_TGUIWidget::GetHeight);
}

template <class T, class P>
OLK::Class<T, P>& C_TGUIWidget::BindVisibility(OLK::Class<T, P>& registration)
{
    return registration.set("SetVisible", &C_TGUIWidget::SetVisible).set("GetVisible", &C_TGUIWidget::GetVisible);
}

template <class T, class P>
OLK::Class<T, P>& C_TGUIWidget::BindDocking(OLK::Class<T, P>& registration)
{
    return registration.set("GetDock", &C_TGUIWidget::GetDock)
        .set("SetDock", &C_TGUIWidget::SetDock)
        .set("SetMarginLeft", &C_TGUIWidget::SetMarginLeft)
        .set("SetMarginRight", &C_TGUIWidget::SetMarginRight)
        .set("SetMarginTop", &C_TGUIWidget::SetMarginTop)
        .set("SetMarginBottom", &C_TGUIWidget::SetMarginBottom)
        .set("GetMarginLeft", &C_TGUIWidget::GetMarginLeft)
        .set("GetMarginRight", &C_TGUIWidget::GetMarginRight)
        .set("GetMarginTop", &C_TGUIWidget::GetMarginTop)
        .set("GetMarginBottom", &C_TGUIWidget::GetMarginBottom);
}

template <class T, class P>
OLK::Class<T, P>& C_TGUIWidget::BindFocus(OLK::Class<T, P>& registration)
{
    return registration.set("GiveFocus", &C_TGUIWidget::GiveFocus);
}
