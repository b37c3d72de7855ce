#include "c_tautosave.h"

#include "c_tplaceholderjournal.h"

C_TAutoSave::~C_TAutoSave()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAutoSave::~C_TAutoSave"));
}

void C_TAutoSave::Start()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAutoSave::Start"));
}

void C_TAutoSave::StopAndWait()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TAutoSave::StopAndWait"));
}
