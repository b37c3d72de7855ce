#include "c_tresourceimageprovider.h"

#include "c_tcalltrace.h"

void C_TResourceImageProvider::CleanCacheFolder()
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::CleanCacheFolder"));
}

void C_TResourceImageProvider::SetDownloadFolder(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::SetDownloadFolder(%1)").arg(folder));
    m_downloadFolder = folder;
}
