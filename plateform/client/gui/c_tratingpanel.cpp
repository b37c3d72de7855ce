/*
 * Creates the rating panel's close button and icon label once, in the constructor, so both
 * pointers are set before anyone can call the other methods, which only record their call through
 * TSTANDIN.
 */
#include "c_tratingpanel.h"

#include "c_tcalltrace.h"
#include "tshellwidgets.h"

#include <QLabel>
#include <QPushButton>

using TShellWidgets::Add;

C_TRatingPanel::C_TRatingPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    setObjectName(QStringLiteral("RatingPanel"));
    m_close = Add<QPushButton>(this, "m_close");
    m_icon = Add<QLabel>(this, "m_icon");
}

void C_TRatingPanel::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TRatingPanel::Retranslate"));
}

void C_TRatingPanel::SendRating()
{
    TSTANDIN(QStringLiteral("C_TRatingPanel::SendRating"));
}
