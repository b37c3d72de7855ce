#include "c_tbandwidthstatusmanager.h"

#include "c_tplaceholderjournal.h"

C_TBandwidthStatusManager::~C_TBandwidthStatusManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwidthStatusManager::~C_TBandwidthStatusManager"));
}
