#include "c_tresource.h"

#include "c_tresourceimage.h"

quint8 C_TResource::GetLoadedFlag() const
{
    return m_parentImage ? m_parentImage->GetLoadedFlag() : m_loaded;
}

quint8 C_TResource::GetInUseFlag() const
{
    return m_parentImage ? m_parentImage->GetInUseFlag() : m_inUse;
}

void C_TResource::MarkSeen()
{
    m_seen = true;
    if (m_parentImage && m_parentImage != this) m_parentImage->MarkSeen();
}
