#pragma once
#include <QMutex>
#include <QString>

class C_TSave;

// The saved tables and the current save. The body is a stand-in until saving is built: in
// the program there is no current save, and nothing is saved or forgotten.
class C_TSaveManager
{
public:
    C_TSaveManager() = default;
    ~C_TSaveManager();
    C_TSaveManager(const C_TSaveManager&) = delete;
    C_TSaveManager& operator=(const C_TSaveManager&) = delete;

    // Null when there is none. Not traced: every table start and reset asks it.
    C_TSave* GetCurrentSave() const;
    // Records "C_TSaveManager::ForgetCurrentSave"; there is no save of its own to forget.
    void ForgetCurrentSave();

    // Any thread (the save workers write their files): enters a file just written in a save
    // folder into that folder's hash list, under the manager's own lock. The stand-in writes
    // no list: it records "C_TSaveManager::UpdateHashFile(<path>)".
    void UpdateHashFile(const QString& path);

private:
    QMutex m_hashFileMutex;  // guards the hash lists
};
