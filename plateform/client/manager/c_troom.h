#pragma once

// The room model: the current room's users and settings. The body is a stand-in until rooms
// are built: no users, and its calls recorded in the placeholder journal.
class C_TRoom
{
public:
    C_TRoom() = default;
    ~C_TRoom();

    void Start();
    // Counted, not journaled: it runs in every step while a package runs.
    void Update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }
    void Reset();

    int GetUserCount() const { return m_userCount; }
    // Whether the user count includes the local user.
    bool CountsLocalUser() const { return m_countsLocalUser; }

    // Set by tests.
    int m_userCount = 0;
    bool m_countsLocalUser = false;

private:
    int m_updateCount = 0;
};
