#pragma once
#include "i_resourcecontentprovider.h"

#include <QString>
#include <QtGlobal>

// The content provider of the picture resources. The body is a stand-in until resources are
// built: it holds no picture; the download folder is kept and its calls are traced.
class C_TResourceImageProvider : public I_ResourceContentProvider
{
public:
    Q_DISABLE_COPY(C_TResourceImageProvider)
    C_TResourceImageProvider() = default;
    ~C_TResourceImageProvider() override = default;

    void CleanCacheFolder() override;
    // The folder (ending with "/") where the session's received pictures go.
    void SetDownloadFolder(const QString& folder);
    QString GetDownloadFolder() const { return m_downloadFolder; }

private:
    QString m_downloadFolder;
};
