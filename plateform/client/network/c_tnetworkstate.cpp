#include "c_tnetworkstate.h"

#include "c_tplaceholderjournal.h"

C_TNetworkState::~C_TNetworkState()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TNetworkState::~C_TNetworkState"));
}
