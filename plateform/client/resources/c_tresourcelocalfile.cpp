#include "c_tresourcelocalfile.h"

#include "c_tcalltrace.h"

C_TResourceLocalFile::C_TResourceLocalFile(C_TResourceManager* manager, qint32 location) : C_TResource(manager)
{
    m_type = TFile;
    m_location = location;
}

C_TSynchResource* C_TResourceLocalFile::ToSynchItem(quint64 user) const
{
    TSTANDIN(QStringLiteral("C_TResourceLocalFile::ToSynchItem"));
    return C_TResource::ToSynchItem(user);
}

bool C_TResourceLocalFile::FromSynchItem(const C_TSynchResource*)
{
    TSTANDIN(QStringLiteral("C_TResourceLocalFile::FromSynchItem"));
    return true;
}

void C_TResourceLocalFile::Dump(QString& text) const
{
    TSTANDIN(QStringLiteral("C_TResourceLocalFile::Dump"));
    C_TResource::Dump(text);
}

void C_TResourceLocalFile::SetPath(const QString& path)
{
    m_path = path;
}

QString C_TResourceLocalFile::GetFullPath() const
{
    TSTANDIN(QStringLiteral("C_TResourceLocalFile::GetFullPath"));
    return m_path;
}

QString C_TResourceLocalFile::GetPath() const
{
    return m_path;
}

quint64 C_TResourceLocalFile::GetOwner() const
{
    return m_owner;
}

void C_TResourceLocalFile::SetOwner(quint64 owner)
{
    m_owner = owner;
}
