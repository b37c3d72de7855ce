#include "c_tdataholder.h"

#include "c_tplaceholderjournal.h"

void C_TDataHolder::Create()
{
    C_TSingleton<C_TDataHolder>::Create();
}

C_TDataHolder* C_TDataHolder::GetInstance()
{
    return C_TSingleton<C_TDataHolder>::Get();
}

void C_TDataHolder::Destroy()
{
    C_TSingleton<C_TDataHolder>::Destroy();
}

C_TDataHolder::~C_TDataHolder()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDataHolder::~C_TDataHolder"));
}
