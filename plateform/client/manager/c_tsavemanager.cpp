/*
 * Keeps the known saves in a map by key and points m_current at the save in use. That save is
 * either an entry of the map or the separate one held by m_created, which GetSave and GetSaveCount
 * do not see. Whatever frees a save must also move m_current, since it is a plain pointer.
 */
#include "c_tsavemanager.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tsave.h"
#include "tlog.h"

#include <QMutexLocker>

C_TSaveManager::C_TSaveManager() = default;

C_TSaveManager::~C_TSaveManager()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::~C_TSaveManager"));
}

C_TSave* C_TSaveManager::GetCurrentSave() const
{
    return m_current;
}

void C_TSaveManager::CreateNewSave(const QString& name)
{
    TSTANDIN(QStringLiteral("C_TSaveManager::CreateNewSave(%1)").arg(name));
    auto save = std::make_unique<C_TSave>();
    save->m_name = name;
    save->m_id = static_cast<quint64>(C_TClock::WallMs());
    // This frees the save an earlier call made, so pointers to it end here; m_current is set anew
    // right after.
    m_created = std::move(save);
    m_current = m_created.get();
}

void C_TSaveManager::ForgetCurrentSave()
{
    TSTANDIN(QStringLiteral("C_TSaveManager::ForgetCurrentSave"));
    // Cleared before the owned save is freed, so it never points at a deleted one. Entries of the
    // map stay.
    m_current = nullptr;
    m_created.reset();
}

C_TSave* C_TSaveManager::GetSave(quint32 key) const
{
    const auto it = m_saves.find(key);
    return it == m_saves.end() ? nullptr : it->second.get();
}

C_TSave& C_TSaveManager::Entry(quint32 key)
{
    // The index operator inserts a null pointer for a new key, which the next line fills.
    std::unique_ptr<C_TSave>& save = m_saves[key];
    if (!save) save = std::make_unique<C_TSave>();
    return *save;
}

bool C_TSaveManager::CreateNewSaveWithID(quint64 id, const QString& name)
{
    TSTANDIN(QStringLiteral("C_TSaveManager::CreateNewSaveWithID(%1,%2)").arg(id, 0, 16).arg(name));
    if (id == 0) return false;
    if (!C_TArmedAnswers::Answer<bool>("C_TSaveManager::CreateNewSaveWithID", false)) {
        TLOG_ERROR(QStringLiteral("C_TSaveManager::CreateNewSaveWithID() > no save created for ") + name);
        return false;
    }
    // The key is the low 32 bits: id 0x100000002 gives key 2. An entry already under that key is
    // reused, and its other fields keep their values.
    C_TSave& save = Entry(static_cast<quint32>(id));
    save.m_id = id;
    save.m_name = name;
    save.m_project = true;
    m_current = &save;
    return true;
}

bool C_TSaveManager::LoadSave(quint32 key, bool asNewCopy)
{
    TSTANDIN(QStringLiteral("C_TSaveManager::LoadSave(%1,%2)").arg(key).arg(C_TCallTrace::Bool(asNewCopy)));
    C_TSave* save = GetSave(key);
    if (!save) return false;
    if (!C_TArmedAnswers::Answer<bool>("C_TSaveManager::LoadSave", false)) {
        TLOG_ERROR(QStringLiteral("C_TSaveManager::LoadSave() > save %1 not read: no save reader").arg(key));
        return false;
    }
    // Reached only for a known key and a true answer; otherwise the current save stays as it was.
    m_current = save;
    return true;
}

quint32 C_TSaveManager::AddCustomSaveToSaveList(const QString& path, bool makePending)
{
    TSTANDIN(QStringLiteral("C_TSaveManager::AddCustomSaveToSaveList(%1,%2)").arg(path, C_TCallTrace::Bool(makePending)));
    const quint32 key = C_TArmedAnswers::Answer<quint32>("C_TSaveManager::AddCustomSaveToSaveList", kInvalidKey);
    if (key == kInvalidKey || key == 0) {
        TLOG_ERROR(QStringLiteral("C_TSaveManager::AddCustomSaveToSaveList() Invalid Meeting ") + path);
        return kInvalidKey;
    }
    // The new entry is only registered; the current save does not change.
    Entry(key).m_id = key;
    return key;
}

void C_TSaveManager::UpdateHashFile(const QString& path)
{
    // Held until the method returns, so calls from several save workers run one after another.
    QMutexLocker lock(&m_hashFileMutex);
    TSTANDIN(QStringLiteral("C_TSaveManager::UpdateHashFile(%1)").arg(path));
}
