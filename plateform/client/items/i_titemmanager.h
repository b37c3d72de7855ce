#pragma once
#include <QByteArray>
#include <QString>

class C_TResourceManager;

// The shared items of a table as the controller sees them.
class I_TItemManager
{
public:
    virtual ~I_TItemManager() = default;
    // The item data that goes with a copy of the resource manager handed to a save.
    virtual QByteArray GetSaveData(const C_TResourceManager* resources) = 0;
    // Reads the table's part of a save folder; false when it cannot.
    virtual bool Load(const QString& folder) = 0;
    // Settles the items that wait for their creation to finish.
    virtual void ProcessPendingItems(bool check = false) = 0;
};
