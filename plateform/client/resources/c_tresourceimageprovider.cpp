#include "c_tresourceimageprovider.h"

#include "c_tcalltrace.h"
#include "c_tresource.h"
#include "tlog.h"

#include <QFileInfo>
#include <QImageReader>

C_TResourceImageProvider::C_TResourceImageProvider() = default;

C_TResourceImageProvider::~C_TResourceImageProvider() = default;

void C_TResourceImageProvider::ReceiveMessage(S_TMessage*) {}

void C_TResourceImageProvider::CheckMemory() {}

void C_TResourceImageProvider::CleanCacheFolder()
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::CleanCacheFolder"));
}

void C_TResourceImageProvider::Update() {}

bool C_TResourceImageProvider::HasResource(quint32 id) const
{
    return m_previews.contains(id);
}

int C_TResourceImageProvider::GetResourceCount() const
{
    return m_previews.size();
}

void C_TResourceImageProvider::RemoveResource(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::RemoveResource(%1)").arg(id));
    m_previews.remove(id);
}

bool C_TResourceImageProvider::AskResource(quint32 id, bool fullResolution)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::AskResource(%1,%2)").arg(id).arg(C_TCallTrace::Bool(fullResolution)));
    return false;
}

bool C_TResourceImageProvider::GiveResource(quint32 id, bool fullResolution)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::GiveResource(%1,%2)").arg(id).arg(C_TCallTrace::Bool(fullResolution)));
    return false;
}

bool C_TResourceImageProvider::CanGiveResource(const C_TResource*, bool fullResolution) const
{
    // Previews are given by their owner only, which the stand-in never is.
    return fullResolution && m_holdsComplete;
}

void C_TResourceImageProvider::LoadFullTexture(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::LoadFullTexture(%1)").arg(id));
}

void C_TResourceImageProvider::LoadPreviewTexture(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::LoadPreviewTexture(%1)").arg(id));
}

void C_TResourceImageProvider::RemoveImageData(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::RemoveImageData(%1)").arg(id));
}

bool C_TResourceImageProvider::GenerateTextureFromfiles(quint32 id, const QString& previewPath, const QString& filePath,
                                                        quint32& width, quint32& height, bool fullResolution)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles(%1,%2,%3,%4)")
                 .arg(id)
                 .arg(previewPath, filePath, C_TCallTrace::Bool(fullResolution)));
    if (!QFileInfo(filePath).isFile()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                   + QStringLiteral(" does not exist"));
        return false;
    }
    // The header's size: nothing is decoded.
    const QSize size = QImageReader(filePath).size();
    width = size.isValid() ? quint32(size.width()) : 0;
    height = size.isValid() ? quint32(size.height()) : 0;
    // An empty preview: the owner's own picture resolves to itself.
    m_previews.insert(id, QByteArray());
    return true;
}

void C_TResourceImageProvider::SetDownloadFolder(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::SetDownloadFolder(%1)").arg(folder));
    m_downloadFolder = folder;
}
