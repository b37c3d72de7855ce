#pragma once
#include <QByteArray>
#include <QString>

// The table's resources as the controller sees them.
class I_TResourceManager
{
public:
    virtual ~I_TResourceManager() = default;
    // The resource data handed to the save workers.
    virtual QByteArray Clone() = 0;
    // False as soon as one resource is in a state that does not allow saving.
    virtual bool CanSaveResources() = 0;
    // Releases every resource of the table before another package loads; true on success.
    virtual bool ReleaseAllResources() = 0;
    // Reads the table's part of a save folder; false when it cannot.
    virtual bool Load(const QString& folder) = 0;
    // Settles the items that wait for their creation to finish.
    virtual void ProcessPendingItems(bool check = false) = 0;
};
