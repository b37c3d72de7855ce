#pragma once
#include "c_twidgetlua.h"

class QVBoxLayout;

// The panel behind a script's web view: a placeable panel over the table whose content area
// is an empty widget. No page is shown here; the script class keeps the page methods and
// they change nothing. Born hidden. GUI thread only.
class C_TWebView : public C_TWidgetLua
{
public:
    // parent is the table's renderer widget (may be null); no main-window interface.
    explicit C_TWebView(QWidget* parent);
    ~C_TWebView() override;

private:
    QVBoxLayout* m_layout = nullptr;  // child of the panel
    QWidget* m_view = nullptr;        // the content area; nothing draws into it
};
