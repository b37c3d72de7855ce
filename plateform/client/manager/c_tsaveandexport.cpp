#include "c_tsaveandexport.h"

#include "c_tcalltrace.h"

C_TSaveAndExport::~C_TSaveAndExport()
{
    TSTANDIN(QStringLiteral("C_TSaveAndExport::~C_TSaveAndExport"));
}

void C_TSaveAndExport::StartDataToSave(const QByteArray& itemData, const QByteArray& resourceData)
{
    TSTANDIN(QStringLiteral("C_TSaveAndExport::StartDataToSave(%1,%2)").arg(itemData.size()).arg(resourceData.size()));
    m_saveRequested = false;
    m_exportRequested = false;
}
