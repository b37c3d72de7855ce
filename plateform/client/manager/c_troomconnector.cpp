#include "c_troomconnector.h"

#include "c_tplaceholderjournal.h"

C_TRoomConnector::~C_TRoomConnector()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoomConnector::~C_TRoomConnector"));
}
