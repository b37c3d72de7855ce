#pragma once

class C_TSave;

// The saved tables and the current save. The body is a stand-in until saving is built: the
// current save is one that a test hands over.
class C_TSaveManager
{
public:
    C_TSaveManager() = default;
    ~C_TSaveManager();
    C_TSaveManager(const C_TSaveManager&) = delete;
    C_TSaveManager& operator=(const C_TSaveManager&) = delete;

    // Null when there is none. Owned by the manager.
    C_TSave* GetCurrentSave() const { return m_currentSave; }
    // Tests: makes the save current (owned from here), replacing the previous one.
    void SetCurrentSave(C_TSave* save);
    // Records "C_TSaveManager::ForgetCurrentSave"; the current save is deleted.
    void ForgetCurrentSave();

private:
    C_TSave* m_currentSave = nullptr;  // owned
};
