#include "c_tdataholder.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TDataHolder* g_dataHolder = nullptr;
}

void C_TDataHolder::Create()
{
    if (!g_dataHolder) g_dataHolder = new C_TDataHolder();
}

C_TDataHolder* C_TDataHolder::GetInstance()
{
    return g_dataHolder;
}

void C_TDataHolder::Destroy()
{
    C_TDataHolder* holder = g_dataHolder;
    g_dataHolder = nullptr;
    delete holder;
}

C_TDataHolder::~C_TDataHolder()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDataHolder::~C_TDataHolder"));
}
