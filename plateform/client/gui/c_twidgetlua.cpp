/*
 * Places a script panel over its parent by turning a dock mode, margins and a centre offset into a
 * top-left position. The margin and offset setters go through RepositionInParent to Reposition,
 * which does the arithmetic and the move. Clearing the floating flag stops that placement; showing
 * a floating panel runs it again. Showing or hiding one also asks the controller, if there is one,
 * for a new render.
 */
#include "c_twidgetlua.h"

#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"

C_TWidgetLua::C_TWidgetLua(QWidget* parent, I_TAdminGUI* gui) : QWidget(parent), m_gui(gui)
{
    // Integer halves round toward zero, as the placement does.
    if (QWidget* p = parentWidget()) {
        // The inverse of the undocked formula in Reposition: a 100-wide panel at x 50 in a
        // 400-wide parent gives 50 + 50 - 200 = -100, and back again -100 + 200 - 50 = 50, before
        // the one-pixel shift.
        m_x = x() + width() / 2 - p->width() / 2;
        m_y = y() + height() / 2 - p->height() / 2;
    } else {
        m_x = x() + width() / 2;
        m_y = y() + height() / 2;
    }
}

C_TWidgetLua::~C_TWidgetLua() = default;

int C_TWidgetLua::GetDock() { return m_dock; }

void C_TWidgetLua::SetDock(int mode) { m_dock = mode; }

int C_TWidgetLua::GetMarginLeft() { return m_marginLeft; }
int C_TWidgetLua::GetMarginRight() { return m_marginRight; }
int C_TWidgetLua::GetMarginTop() { return m_marginTop; }
int C_TWidgetLua::GetMarginBottom() { return m_marginBottom; }

void C_TWidgetLua::SetMarginLeft(int margin)
{
    m_marginLeft = margin;
    RepositionInParent();
}

void C_TWidgetLua::SetMarginRight(int margin)
{
    m_marginRight = margin;
    RepositionInParent();
}

void C_TWidgetLua::SetMarginTop(int margin)
{
    m_marginTop = margin;
    RepositionInParent();
}

void C_TWidgetLua::SetMarginBottom(int margin)
{
    m_marginBottom = margin;
    RepositionInParent();
}

void C_TWidgetLua::SetX(int x)
{
    m_x = x;
    RepositionInParent();
}

void C_TWidgetLua::SetY(int y)
{
    m_y = y;
    RepositionInParent();
}

void C_TWidgetLua::SetFloating(bool floating)
{
    // Setting the flag again moves nothing by itself: the panel waits for the next Reposition.
    m_floating = floating;
    if (!floating) move(0, 0);
}

void C_TWidgetLua::GiveFocus() { setFocus(); }

void C_TWidgetLua::SetVisible(bool visible)
{
    setVisible(visible);
    // Before the controller's start there is no renderer widget yet: nothing to focus.
    if (C_TRenderer2DQtSoft* renderer = C_TRenderer2DQtSoft::GetInstance()) renderer->setFocus();
}

void C_TWidgetLua::RepositionInParent()
{
    if (QWidget* p = parentWidget()) Reposition(p->width(), p->height());
}

void C_TWidgetLua::Reposition(int parentWidth, int parentHeight)
{
    if (!m_floating) return;
    const int a = parentWidth;
    const int b = parentHeight;
    const int w = width();
    const int h = height();
    // The undocked position, which also serves the axis a one-sided dock leaves free: DK_Top
    // replaces y alone, so x still follows m_x.
    int x = m_x + a / 2 - w / 2;
    int y = m_y + b / 2 - h / 2;
    switch (m_dock) {
    case DK_Top: y = m_marginTop; break;
    case DK_Bottom: y = b - m_marginBottom - h; break;
    case DK_Left: x = m_marginLeft; break;
    // A 100-wide panel with a right margin of 10 in a 400-wide parent: 400 - 10 - 100 = 290, so it
    // lands at 291.
    case DK_Right: x = a - m_marginRight - w; break;
    case DK_TopLeft:
        x = m_marginLeft;
        y = m_marginTop;
        break;
    case DK_TopRight:
        x = a - m_marginRight - w;
        y = m_marginTop;
        break;
    case DK_BottomLeft:
        x = m_marginLeft;
        y = b - m_marginBottom - h;
        break;
    case DK_BottomRight:
        x = a - m_marginRight - w;
        y = b - m_marginBottom - h;
        break;
    case DK_Center:
        // Equal opposite margins cancel out; left 30 and right 10 shift the panel 20 pixels to the
        // right.
        x = m_marginLeft - m_marginRight + a / 2 - w / 2;
        y = m_marginTop - m_marginBottom + b / 2 - h / 2;
        break;
    default: break;
    }
    // Every mode sits one pixel in from the computed point.
    move(x + 1, y + 1);
}

void C_TWidgetLua::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_floating) return;
    // Placed as its dock says each time it appears, whoever showed it: a parent resized while
    // the panel was hidden would otherwise leave it where the old size put it.
    RepositionInParent();
    if (C_TMain* main = C_TMain::Get()) main->ForceNewRender();
}

void C_TWidgetLua::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_floating) return;
    if (C_TMain* main = C_TMain::Get()) main->ForceNewRender();
}
