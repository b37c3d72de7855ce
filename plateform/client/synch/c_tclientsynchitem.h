#pragma once
#include "c_tsingleton.h"
#include "i_tmessagereceiver.h"
#include <QList>
#include <QtGlobal>

class I_TSynchItem;
class S_TMessage;

// The client's synchronised-item exchange. The body is a stand-in until the synchronisation
// exchange is built; the end of a table's initialisation and the acquisition requests are
// real, every other request answers false and sends nothing, and nothing is received.
class C_TClientSynchItem : public I_TMessageReceiver
{
public:
    Q_DISABLE_COPY(C_TClientSynchItem)
    static void Create();
    static C_TClientSynchItem* GetInstance();
    static void Delete();

    // END_INIT_TABLE (119) on channel 0 or 4: the result of the channel client's send, false
    // when the channel has none. Any other channel: nothing sent, true.
    bool SendEndInitTable(int channel);

    // AskAcquireList of the one id. Traces "C_TClientSynchItem::AskAcquire(<id>)".
    bool AskAcquire(quint32 id);
    // ASK_ACQUIRE (103) with the ids in order and the logical frame stamp, handed to the
    // logical channel's client: its send result, false (nothing done) without that client.
    // In unplugged mode each listed item the item manager holds is first taken for the
    // local user. Traces "C_TClientSynchItem::AskAcquireList(<id>,<id>…)".
    bool AskAcquireList(const QList<quint32>& ids);
    bool ForceAcquire(quint32 id);
    bool Release(I_TSynchItem* item);
    // The item and, recursively, its children.
    bool AskRelease(I_TSynchItem* item);
    bool AskLock(quint32 id);
    bool AskUnlock(quint32 id);
    bool AskAddItem(I_TSynchItem* item, bool isResource);
    bool AskRemoveItem(quint32 id, bool isResource);
    // An item state from the undo history (or the live item, for the history's deletion).
    bool AskTryChange(I_TSynchItem* snapshot);

    void ReceiveMessage(S_TMessage* message) override;

private:
    friend class C_TSingleton<C_TClientSynchItem>;

    C_TClientSynchItem() = default;
    ~C_TClientSynchItem();
};
