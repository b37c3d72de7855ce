/*
 * Forwards script calls to one panel held by a QPointer, which turns null by itself when the panel
 * is deleted; the forwarding methods test it first, so a late script call falls back to 0, false
 * or nothing. The constructor and destructor keep a shared count of living wrappers, and Window()
 * reaches the main window for derived wrappers that need it.
 */
#include "c_tguiwidget.h"

#include "c_tmain.h"
#include "c_twidgetlua.h"
#include "tguithread.h"
#include "tinstancecounters.h"

namespace {
// The wrappers alive, for the instance-counter report and the tests that count them.
S_TInstanceCount& WrapperCount()
{
    // The counter is looked up by name on the first call only; later calls reuse the stored
    // reference, so creation and destruction reach the same counter.
    static S_TInstanceCount& s_count = InstanceCount(QStringLiteral("C_TGUIWidget"));
    return s_count;
}
}  // namespace

C_TGUIWidget::C_TGUIWidget(C_TWidgetLua* widget) : m_widget(widget)
{
    WrapperCount().Created();
}

C_TGUIWidget::~C_TGUIWidget()
{
    WrapperCount().Deleted();
}

I_TAdminGUI* C_TGUIWidget::Window()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetGUI() : nullptr;
}

C_TWidgetLua* C_TGUIWidget::GetWidget() const
{
    return m_widget.data();
}

int C_TGUIWidget::GetDock()
{
    return m_widget ? m_widget->GetDock() : 0;
}

void C_TGUIWidget::SetDock(int mode)
{
    if (m_widget) m_widget->SetDock(mode);
}

int C_TGUIWidget::GetMarginLeft()
{
    return m_widget ? m_widget->GetMarginLeft() : 0;
}

int C_TGUIWidget::GetMarginRight()
{
    return m_widget ? m_widget->GetMarginRight() : 0;
}

int C_TGUIWidget::GetMarginTop()
{
    return m_widget ? m_widget->GetMarginTop() : 0;
}

int C_TGUIWidget::GetMarginBottom()
{
    return m_widget ? m_widget->GetMarginBottom() : 0;
}

void C_TGUIWidget::SetMarginLeft(int margin)
{
    if (m_widget) m_widget->SetMarginLeft(margin);
}

void C_TGUIWidget::SetMarginRight(int margin)
{
    if (m_widget) m_widget->SetMarginRight(margin);
}

void C_TGUIWidget::SetMarginTop(int margin)
{
    if (m_widget) m_widget->SetMarginTop(margin);
}

void C_TGUIWidget::SetMarginBottom(int margin)
{
    if (m_widget) m_widget->SetMarginBottom(margin);
}

void C_TGUIWidget::GiveFocus()
{
    TASSERT_GUI_THREAD();
    if (m_widget) m_widget->GiveFocus();
}

void C_TGUIWidget::SetX(int x)
{
    if (m_widget) m_widget->SetX(x);
}

int C_TGUIWidget::GetX() const
{
    return m_widget ? m_widget->GetX() : 0;
}

void C_TGUIWidget::SetY(int y)
{
    if (m_widget) m_widget->SetY(y);
}

int C_TGUIWidget::GetY() const
{
    return m_widget ? m_widget->GetY() : 0;
}

void C_TGUIWidget::SetWidth(int width)
{
    // resize takes both sides at once, so the current height is passed back in. Without the
    // IsFloating test a script could resize a docked panel.
    if (m_widget && m_widget->IsFloating()) m_widget->resize(width, m_widget->height());
}

int C_TGUIWidget::GetWidth() const
{
    return m_widget ? m_widget->width() : 0;
}

void C_TGUIWidget::SetHeight(int height)
{
    if (m_widget && m_widget->IsFloating()) m_widget->resize(m_widget->width(), height);
}

int C_TGUIWidget::GetHeight() const
{
    return m_widget ? m_widget->height() : 0;
}

void C_TGUIWidget::SetVisible(bool visible)
{
    TASSERT_GUI_THREAD();
    // Leaves early because two calls on the panel follow; update() only schedules the repaint,
    // which comes with the event loop.
    if (!m_widget) return;
    m_widget->SetVisible(visible);
    m_widget->update();
}

bool C_TGUIWidget::GetVisible() const
{
    return m_widget && m_widget->isVisible();
}
