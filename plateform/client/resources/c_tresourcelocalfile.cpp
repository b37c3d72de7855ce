#include "c_tresourcelocalfile.h"

#include "c_tcustoresmgr.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tresourcemanager.h"
#include "c_tsynchresource.h"
#include "tfileutils.h"

#include <QtEndian>

C_TResourceLocalFile::C_TResourceLocalFile(C_TResourceManager* manager, qint32 location) : C_TResource(manager)
{
    m_type = TFile;
    m_location = location;
}

QByteArray C_TResourceLocalFile::PathEntry() const
{
    QByteArray entry = C_TSynchResource::PackString(m_path);
    if (m_owner != 0) {
        QByteArray owner(8, '\0');
        qToLittleEndian<quint64>(m_owner, owner.data());
        entry += owner;
    }
    return entry;
}

void C_TResourceLocalFile::ReadPathEntry(const C_TSynchResource* form)
{
    C_TSynchResource::S_TReader reader(form->GetData(C_TSynchResource::kEntryFields));
    m_path = reader.String();
    if (reader.Has(8)) m_owner = reader.Scalar<quint64>();
}

C_TSynchResource* C_TResourceLocalFile::ToSynchItem(quint64 user) const
{
    C_TSynchResource* item = C_TResource::ToSynchItem(user);
    item->SetEntry(C_TSynchResource::kEntryFields, PathEntry());
    return item;
}

bool C_TResourceLocalFile::FromSynchItem(const C_TSynchResource* form)
{
    if (!form) return false;
    ReadPathEntry(form);
    return true;
}

void C_TResourceLocalFile::Dump(QString& text) const
{
    C_TResource::Dump(text);
    text += QStringLiteral(" path=") + m_path;
}

C_TResource* C_TResourceLocalFile::Clone(C_TResourceManager* target) const
{
    C_TResource* clone = C_TResource::Clone(target);
    if (m_foreignPath && clone && clone->IsFile()) static_cast<C_TResourceLocalFile*>(clone)->m_foreignPath = true;
    return clone;
}

void C_TResourceLocalFile::SetPath(const QString& path)
{
    m_path = path;
    m_foreignPath = false;
}

void C_TResourceLocalFile::MarkForeignPath()
{
    if (!IsJoinedLocation(m_location)) m_foreignPath = true;
}

bool C_TResourceLocalFile::IsJoinedLocation(qint32 location)
{
    return location == TPackage || location == TLibraries || location == TThemes || location == TCache;
}

namespace {
// A path joined to one of this client's folders may not climb out of it (".." twice or
// more, as the script function refuses its own paths) nor hold a NUL: forms arrive from
// other users.
bool LeavesItsFolder(const QString& path)
{
    return path.count(QStringLiteral("..")) >= 2 || path.contains(QChar(0));
}
}  // namespace

QString C_TResourceLocalFile::GetFullPath() const
{
    if (IsJoinedLocation(m_location) && LeavesItsFolder(m_path)) return QString();
    switch (m_location) {
    case TPackage:
        return (m_manager ? m_manager->GetPackagePath() : QString()) + m_path;
    case TLibraries: {
        if (m_manager) return m_manager->GetLibrariesPath() + m_path;
        C_TPathManager* paths = C_TPathManager::GetInstance();
        return (paths ? paths->GetLibrariesFolder() : QString()) + m_path;
    }
    case TThemes: {
        // The theme's custom resource named by the path's last component.
        C_TMain* main = C_TMain::Get();
        C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr;
        return custo ? custo->GetPath(GetFileName(m_path)) : QString();
    }
    case TCache: {
        C_TPathManager* paths = C_TPathManager::GetInstance();
        return (paths ? paths->GetUserDataFolder() : QString()) + QStringLiteral("cache/") + m_path;
    }
    default:
        return m_path;
    }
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
