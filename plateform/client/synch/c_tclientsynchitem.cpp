#include "c_tclientsynchitem.h"

#include "c_tcalltrace.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "s_taskacquire.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tendinittable.h"
#include "tchannels.h"

#include <QStringList>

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

bool C_TClientSynchItem::AskAcquire(quint32 id)
{
    TTRACE(QStringLiteral("C_TClientSynchItem::AskAcquire(%1)").arg(id));
    return AskAcquireList(QList<quint32>{id});
}

bool C_TClientSynchItem::AskAcquireList(const QList<quint32>& ids)
{
    if (C_TCallTrace::Get()) {
        QStringList texts;
        for (quint32 id : ids) texts << QString::number(id);
        TTRACE(QStringLiteral("C_TClientSynchItem::AskAcquireList(%1)").arg(texts.join(QLatin1Char(','))));
    }
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* client = servers ? servers->GetSequencerClient(TChannel::kLogical) : nullptr;
    if (!client) return false;

    C_TMain* main = C_TMain::Get();
    if (main && main->IsUnpluggedMode()) {
        C_TItemManager* items = static_cast<C_TItemManager*>(main->GetItemManager());
        const quint64 user = C_TSynchCommonManager::GetLocalUserID();
        if (items)
            for (quint32 id : ids)
                if (C_TItem* item = items->GetTableItem(id)) item->Acquire(user);
    }

    S_TAskAcquire ask;
    qint64 ms = 0;
    ask.m_frameID = client->GetFrame(ms);
    ask.m_time = quint32(qMax<qint64>(0, ms));
    ask.m_itemsID = QVector<quint32>(ids.begin(), ids.end());
    return client->TSendMessage(&ask);
}

bool C_TClientSynchItem::ForceAcquire(quint32)
{
    return false;
}

bool C_TClientSynchItem::Release(I_TSynchItem*)
{
    return false;
}

bool C_TClientSynchItem::AskRelease(I_TSynchItem*)
{
    return false;
}

bool C_TClientSynchItem::AskLock(quint32)
{
    return false;
}

bool C_TClientSynchItem::AskUnlock(quint32)
{
    return false;
}

bool C_TClientSynchItem::AskAddItem(I_TSynchItem*, bool)
{
    return false;
}

bool C_TClientSynchItem::AskRemoveItem(quint32, bool)
{
    return false;
}

bool C_TClientSynchItem::AskTryChange(I_TSynchItem*)
{
    return false;
}

void C_TClientSynchItem::ReceiveMessage(S_TMessage*) {}
