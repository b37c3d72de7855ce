#pragma once
#include <QMutex>
#include <QString>

#include <memory>

class C_TSave;

// The saved tables and the current save. The body is a stand-in until saving is built: no
// save is read from or written to disk; the current save is the one CreateNewSave made, and
// none before it.
class C_TSaveManager
{
public:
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

    // Any thread (the save workers write their files): enters a file just written in a save
    // folder into that folder's hash list, under the manager's own lock. The stand-in writes
    // no list: it records "C_TSaveManager::UpdateHashFile(<path>)".
    void UpdateHashFile(const QString& path);

private:
    QMutex m_hashFileMutex;           // guards the hash lists
    std::unique_ptr<C_TSave> m_current;  // owned; GUI thread
};
