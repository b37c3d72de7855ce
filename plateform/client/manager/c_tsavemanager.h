#pragma once
#include <QMutex>
#include <QString>

#include <map>
#include <memory>

class C_TSave;

// The saved tables by key (the low 32 bits of a save's id) and the current save. The body is
// a stand-in until saving is built: no save is read from or written to disk, so it knows only
// the saves made here. CreateNewSave makes the current save. CreateNewSaveWithID, LoadSave
// and AddCustomSaveToSaveList record their calls and fail with an ERROR line.
class C_TSaveManager
{
public:
    // The answer of AddCustomSaveToSaveList when no save was found at the path.
    static constexpr quint32 kInvalidKey = 0xFFFFFFFFu;

    C_TSaveManager();
    ~C_TSaveManager();
    C_TSaveManager(const C_TSaveManager&) = delete;
    C_TSaveManager& operator=(const C_TSaveManager&) = delete;

    // Null when there is none. Not traced: every table start and reset asks it.
    C_TSave* GetCurrentSave() const;
    // Makes a new current save with that name, its id from the current wall time in
    // milliseconds; records "C_TSaveManager::CreateNewSave(<name>)".
    void CreateNewSave(const QString& name);
    // Records "C_TSaveManager::ForgetCurrentSave"; the save CreateNewSave made goes.
    void ForgetCurrentSave();

    // The known save under the key; null when there is none. Not traced.
    C_TSave* GetSave(quint32 key) const;
    // How many saves it knows. Not traced.
    int GetSaveCount() const { return int(m_saves.size()); }
    // A new current save marked as a project; false for id 0. Records
    // "C_TSaveManager::CreateNewSaveWithID(<id hex>,<name>)".
    bool CreateNewSaveWithID(quint64 id, const QString& name);
    // Makes the save under the key current; false for an unknown key. Records
    // "C_TSaveManager::LoadSave(<key>,<asNewCopy>)".
    bool LoadSave(quint32 key, bool asNewCopy);
    // Registers the save whose descriptor is at the path and returns its key, kInvalidKey
    // when there is none. Records "C_TSaveManager::AddCustomSaveToSaveList(<path>,<pending>)".
    quint32 AddCustomSaveToSaveList(const QString& path, bool makePending);

    // Any thread (the save workers write their files): enters a file just written in a save
    // folder into that folder's hash list, under the manager's own lock. The stand-in writes
    // no list: it records "C_TSaveManager::UpdateHashFile(<path>)".
    void UpdateHashFile(const QString& path);

private:
    // Tests give the stand-in the saves its folder scans and its reader would find, and the
    // current save a read would make; neither is built yet.
    friend class C_TSaveManagerProbe;

    // The entry under the key, made when there is none (GUI thread).
    C_TSave& Entry(quint32 key);

    QMutex m_hashFileMutex;                          // guards the hash lists
    std::map<quint32, std::unique_ptr<C_TSave>> m_saves;  // owned, by key; GUI thread
    std::unique_ptr<C_TSave> m_created;              // owned: the one CreateNewSave made; GUI thread
    C_TSave* m_current = nullptr;                    // not owned: m_created or an entry; GUI thread
};
