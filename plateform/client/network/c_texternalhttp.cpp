#include "c_texternalhttp.h"

#include "c_tplaceholderjournal.h"

C_TExternalHttp::~C_TExternalHttp()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TExternalHttp::~C_TExternalHttp"));
}
