#include "c_tclientsynchitem.h"

#include "c_tcalltrace.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tendinittable.h"
#include "tchannels.h"

void C_TClientSynchItem::Create()
{
    C_TSingleton<C_TClientSynchItem>::Create();
}

C_TClientSynchItem* C_TClientSynchItem::GetInstance()
{
    return C_TSingleton<C_TClientSynchItem>::Get();
}

void C_TClientSynchItem::Delete()
{
    C_TSingleton<C_TClientSynchItem>::Destroy();
}

C_TClientSynchItem::~C_TClientSynchItem()
{
    TSTANDIN(QStringLiteral("C_TClientSynchItem::~C_TClientSynchItem"));
}

bool C_TClientSynchItem::SendEndInitTable(int channel)
{
    if (channel != TChannel::kLogical && channel != TChannel::kFile) return true;
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* client = servers ? servers->GetSequencerClient(channel) : nullptr;
    if (!client) return false;
    S_TEndInitTable end;
    return client->TSendMessage(&end);
}
