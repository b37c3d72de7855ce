#include "c_tdevtools.h"

#include "c_tplaceholderjournal.h"

C_TDevTools::C_TDevTools(QObject* parent)
    : QObject(parent)
{
}

C_TDevTools::~C_TDevTools()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDevTools::~C_TDevTools"));
}

void C_TDevTools::show_hide()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDevTools::show_hide"));
}

void C_TDevTools::shortcutF5()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDevTools::shortcutF5"));
}
