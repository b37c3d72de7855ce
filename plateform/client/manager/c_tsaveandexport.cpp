/*
 * Ends a save run as soon as it is started: it traces the data size and resource ids, frees the
 * resource manager it was given and clears the request flags.
 */
#include "c_tsaveandexport.h"

#include "c_tcalltrace.h"
#include "c_tresourcemanager.h"

#include <QStringList>

C_TSaveAndExport::~C_TSaveAndExport()
{
    TSTANDIN(QStringLiteral("C_TSaveAndExport::~C_TSaveAndExport"));
}

void C_TSaveAndExport::StartDataToSave(const QByteArray& itemData, C_TResourceManager* resources)
{
    QStringList ids;
    if (resources)
        for (quint32 id : resources->GetResourceIDs()) ids << QString::number(id);
    TSTANDIN(QStringLiteral("C_TSaveAndExport::StartDataToSave(%1,%2)").arg(itemData.size()).arg(ids.join(QLatin1Char(' '))));
    // The ids had to be collected before this. Deleting a null pointer does nothing.
    delete resources;
    m_saveRequested = false;
    m_exportRequested = false;
}
