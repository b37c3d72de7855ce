#pragma once
#include "i_titemmanager.h"

class C_TDropfile;
class C_TResourceManager;

// The item manager. The body is a stand-in until the item manager is built: no items, and
// its destruction recorded in the placeholder journal.
class C_TItemManager : public I_TItemManager
{
public:
    // Neither is owned.
    C_TItemManager(C_TResourceManager* resources, C_TDropfile* drops);
    ~C_TItemManager() override;

    // Empty: there are no items.
    QByteArray GetSaveData(const QByteArray& resourceData) override;

    C_TResourceManager* GetResources() const { return m_resources; }
    C_TDropfile* GetDrops() const { return m_drops; }

private:
    C_TResourceManager* m_resources;
    C_TDropfile* m_drops;
};
