#include "c_tresourcestreamimageprovider.h"

#include "c_tcalltrace.h"

C_TResourceStreamImageProvider::C_TResourceStreamImageProvider() = default;

C_TResourceStreamImageProvider::~C_TResourceStreamImageProvider() = default;

void C_TResourceStreamImageProvider::ReceiveMessage(S_TMessage*) {}

void C_TResourceStreamImageProvider::CheckMemory()
{
    TSTANDIN(QStringLiteral("C_TResourceStreamImageProvider::CheckMemory"));
}

void C_TResourceStreamImageProvider::CleanCacheFolder() {}

bool C_TResourceStreamImageProvider::HasResource(quint32) const
{
    return false;
}

void C_TResourceStreamImageProvider::RemoveResource(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceStreamImageProvider::RemoveResource(%1)").arg(id));
}

int C_TResourceStreamImageProvider::GetResourceCount() const
{
    return 0;
}

bool C_TResourceStreamImageProvider::AskTexture(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceStreamImageProvider::AskTexture(%1)").arg(id));
    return false;
}
