#include "c_tresourceimage.h"

#include "c_tbitmask.h"
#include "c_tcalltrace.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"

C_TResourceImage::C_TResourceImage(C_TResourceManager* manager, qint32 location) : C_TResourceLocalFile(manager, location)
{
    m_type = TBitmap;
    m_changed = false;
    m_inUse = false;
    m_releaseRequested = false;
    m_live = false;
}

C_TResourceImage::C_TResourceImage(C_TResourceManager* manager, const C_TResourceImage* source)
    : C_TResourceLocalFile(manager, source ? source->GetLocation() : TLocal)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::C_TResourceImage"));
    m_type = TBitmap;
    m_changed = false;
    m_inUse = false;
    m_releaseRequested = false;
    if (source) {
        m_parent = source->m_parent ? source->m_parent : const_cast<C_TResourceImage*>(source);
        m_path = source->m_path;
    }
}

C_TResourceImage::~C_TResourceImage()
{
    if ((m_texture || m_bitMask) && m_manager) m_manager->ReleaseTexture(m_texture, m_bitMask);
}

C_TResourceImage* C_TResourceImage::Root()
{
    return m_parent ? m_parent : this;
}

const C_TResourceImage* C_TResourceImage::Root() const
{
    return m_parent ? m_parent : this;
}

bool C_TResourceImage::IsLive() const
{
    return Root()->m_live;
}

bool C_TResourceImage::IsInUse() const
{
    return Root()->m_inUse;
}

bool C_TResourceImage::TakeChanged()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::TakeChanged"));
    return false;
}

void C_TResourceImage::SetInUse(bool inUse)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::SetInUse"));
    m_inUse = inUse;
}

bool C_TResourceImage::TakeRelease()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::TakeRelease"));
    return false;
}

C_TSynchResource* C_TResourceImage::ToSynchItem(quint64 user) const
{
    TSTANDIN(QStringLiteral("C_TResourceImage::ToSynchItem"));
    return C_TResourceLocalFile::ToSynchItem(user);
}

bool C_TResourceImage::FromSynchItem(const C_TSynchResource*)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::FromSynchItem"));
    return false;
}

void C_TResourceImage::RequestData()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::RequestData"));
}

void C_TResourceImage::CopyTextureTo(C_TResource*) const
{
    TSTANDIN(QStringLiteral("C_TResourceImage::CopyTextureTo"));
}

C_TTexture* C_TResourceImage::GetPixmap()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::GetPixmap"));
    return Root()->m_texture;
}

C_TBitMask* C_TResourceImage::GetBitMask()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::GetBitMask"));
    return Root()->m_bitMask;
}

int C_TResourceImage::GetWidth()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::GetWidth"));
    return m_width;
}

int C_TResourceImage::GetHeight()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::GetHeight"));
    return m_height;
}

void C_TResourceImage::LoadRessource()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::LoadRessource"));
}

void C_TResourceImage::LoadFromData(const QByteArray&, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::LoadFromData"));
}

void C_TResourceImage::SetImage(const QImage&)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::SetImage"));
}

void C_TResourceImage::SetColor(const QColor&, bool)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::SetColor"));
}

bool C_TResourceImage::Save(const QString&)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::Save"));
    return false;
}

bool C_TResourceImage::UnloadTexture()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::UnloadTexture"));
    return false;
}

void C_TResourceImage::MarkSeen()
{
    m_seen = 1;
    if (m_parent) m_parent->m_seen = 1;
}

bool C_TResourceImage::IsSeen() const
{
    return Root()->m_seen != 0;
}

void C_TResourceImage::UpdateBitMask(int, int, int, int)
{
    TSTANDIN(QStringLiteral("C_TResourceImage::UpdateBitMask"));
}

void C_TResourceImage::SetRect(int x, int y, int width, int height)
{
    m_x = quint16(x);
    m_y = quint16(y);
    m_width = quint16(width);
    m_height = quint16(height);
}

void C_TResourceImage::SetSize(int width, int height)
{
    m_width = quint16(width);
    m_height = quint16(height);
}

void C_TResourceImage::SetBorders(int border1, int border2, int border3, int border4)
{
    m_border1 = quint16(border1);
    m_border2 = quint16(border2);
    m_border3 = quint16(border3);
    m_border4 = quint16(border4);
}

void C_TResourceImage::OnTextureLoaded()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::OnTextureLoaded"));
}

void C_TResourceImage::BuildReducedTextures()
{
    TSTANDIN(QStringLiteral("C_TResourceImage::BuildReducedTextures"));
}
