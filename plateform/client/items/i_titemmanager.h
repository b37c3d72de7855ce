#pragma once
#include <QByteArray>

// The shared items of a table as the controller sees them.
class I_TItemManager
{
public:
    virtual ~I_TItemManager() = default;
    // The item data that belongs to the given resource data.
    virtual QByteArray GetSaveData(const QByteArray& resourceData) = 0;
};
