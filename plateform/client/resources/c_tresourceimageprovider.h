#pragma once
#include "i_resourcecontentprovider.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

class C_TResource;

// The content provider of the pictures and shared files. The body is a stand-in until
// pictures travel between users: it subscribes to nothing and sends nothing. It holds the
// previews tests put in m_previews (through the probe of tests/support), which HasResource
// and GetResourceCount read. AskResource and GiveResource record their call and answer
// false (nothing was sent); LoadFullTexture, LoadPreviewTexture and RemoveImageData record
// theirs; RemoveResource records its call and drops the preview. CanGiveResource answers
// whether the provider holds the pictures' complete data to give, false for previews: false
// unless a test put the data there as its arrival would. GenerateTextureFromfiles records its call, reports the file's size read from
// its header (nothing is decoded) and keeps an empty preview for the id, so that the
// owner's own picture resolves to itself; a missing file is its ERROR line and false.
// SetDownloadFolder keeps the folder; CheckMemory, CleanCacheFolder and Update do nothing.
class C_TResourceImageProvider : public I_ResourceContentProvider
{
public:
    Q_DISABLE_COPY(C_TResourceImageProvider)
    C_TResourceImageProvider();
    ~C_TResourceImageProvider() override;

    // ---- I_ResourceContentProvider
    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 1; }
    void CheckMemory() override;
    void CleanCacheFolder() override;
    // True when the id has a preview (or image data).
    bool HasResource(quint32 id) const override;
    void RemoveResource(quint32 id) override;
    // The number of previews held.
    int GetResourceCount() const override;

    // The step of every core tick.
    void Update();

    // ---- requests
    bool AskResource(quint32 id, bool fullResolution);
    bool GiveResource(quint32 id, bool fullResolution);
    bool CanGiveResource(const C_TResource* resource, bool fullResolution) const;
    void LoadFullTexture(quint32 id);
    void LoadPreviewTexture(quint32 id);
    void RemoveImageData(quint32 id);
    // Registers a local picture from its file pair; false when the file does not exist.
    bool GenerateTextureFromfiles(quint32 id, const QString& previewPath, const QString& filePath, quint32& width,
                                  quint32& height, bool fullResolution);

    // ---- the previews table
    bool HasPreview(quint32 id) const { return m_previews.contains(id); }
    QByteArray GetPreview(quint32 id) const { return m_previews.value(id); }

    // The folder (ending with "/") where the session's received pictures go.
    void SetDownloadFolder(const QString& folder);
    QString GetDownloadFolder() const { return m_downloadFolder; }

private:
    // Tests set a picture's preview as its arrival would; the stand-in provider has no arrival yet.
    friend class C_TResourceImageProviderProbe;
    QMap<quint32, QByteArray> m_previews;  // id -> preview bytes
    bool m_holdsComplete = false;          // the pictures' complete data arrived
    QString m_downloadFolder;
};
