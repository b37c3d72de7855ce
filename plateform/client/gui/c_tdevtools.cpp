/*
 * Records slot calls, visibility queries and destruction in the call trace; show_hide leaves
 * m_shown alone, so it does not change what isVisible returns.
 */
#include "c_tdevtools.h"

#include "c_tcalltrace.h"

C_TDevTools::C_TDevTools(QObject* parent)
    : QObject(parent)
{
}

C_TDevTools::~C_TDevTools()
{
    TSTANDIN(QStringLiteral("C_TDevTools::~C_TDevTools"));
}

void C_TDevTools::show_hide()
{
    TSTANDIN(QStringLiteral("C_TDevTools::show_hide"));
}

void C_TDevTools::shortcutF5()
{
    TSTANDIN(QStringLiteral("C_TDevTools::shortcutF5"));
}

bool C_TDevTools::isVisible() const
{
    TSTANDIN(QStringLiteral("C_TDevTools::isVisible"));
    return m_shown;
}
