#include "c_twebview.h"

#include <QVBoxLayout>

C_TWebView::C_TWebView(QWidget* parent) : C_TWidgetLua(parent, nullptr)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_view = new QWidget(this);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_layout->addWidget(m_view);
    // Hidden until the script shows it; the keys stay with the table.
    C_TWidgetLua::SetVisible(false);
}

C_TWebView::~C_TWebView() = default;
