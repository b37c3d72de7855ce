#include "c_tresourcestream.h"

#include "c_tcalltrace.h"
#include "c_tresourcemanager.h"
#include "c_ttexture.h"

C_TResourceStream::C_TResourceStream(C_TResourceManager* manager, qint32 type) : C_TResource(manager)
{
    m_type = type;
    m_location = TLocal;
    m_live = true;
    m_changed = false;
}

C_TResourceStream::~C_TResourceStream()
{
    if (m_texture && m_manager) m_manager->ReleaseTexture(m_texture, nullptr);
}

bool C_TResourceStream::TakeChanged()
{
    return m_changed.exchange(false);
}

bool C_TResourceStream::TakeRelease()
{
    return m_releaseRequested;
}

C_TSynchResource* C_TResourceStream::ToSynchItem(quint64 user) const
{
    TSTANDIN(QStringLiteral("C_TResourceStream::ToSynchItem"));
    return C_TResource::ToSynchItem(user);
}

bool C_TResourceStream::FromSynchItem(const C_TSynchResource*)
{
    TSTANDIN(QStringLiteral("C_TResourceStream::FromSynchItem"));
    return false;
}

void C_TResourceStream::Dump(QString& text) const
{
    TSTANDIN(QStringLiteral("C_TResourceStream::Dump"));
    C_TResource::Dump(text);
}

quint64 C_TResourceStream::GetOwner() const
{
    return m_owner;
}

void C_TResourceStream::SetOwner(quint64 owner)
{
    m_owner = owner;
}

C_TTexture* C_TResourceStream::GetTexture()
{
    TSTANDIN(QStringLiteral("C_TResourceStream::GetTexture"));
    return m_texture;
}

void C_TResourceStream::SetFrame(const QImage&)
{
    TSTANDIN(QStringLiteral("C_TResourceStream::SetFrame"));
}

void C_TResourceStream::SetFrame(const QPixmap&)
{
    TSTANDIN(QStringLiteral("C_TResourceStream::SetFrame"));
}

QImage C_TResourceStream::TakeSnapshot()
{
    TSTANDIN(QStringLiteral("C_TResourceStream::TakeSnapshot"));
    return QImage();
}

void C_TResourceStream::SetSize(int width, int height)
{
    m_width = quint16(width);
    m_height = quint16(height);
}
