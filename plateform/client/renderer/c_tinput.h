#pragma once
#include "c_tsingleton.h"

#include <QString>

// The input object: pointers, inactivity and the on-screen keyboard. The body is a stand-in
// until input is built: it records its calls in the call trace.
class C_TInput
{
public:
    Q_DISABLE_COPY(C_TInput)
    static void Create();
    static C_TInput* GetInstance();
    static void Delete();

    void Init();
    // Counted, not traced: both run in every step while a package runs.
    void CheckInactivity() { ++m_inactivityChecks; }
    void UpdateFrame() { ++m_frameUpdates; }
    int GetInactivityCheckCount() const { return m_inactivityChecks; }
    int GetFrameUpdateCount() const { return m_frameUpdates; }
    void MarkActivity();
    void ResetInactivity();
    void SetCommitString(const QString& text);
    void CloseVirtualKeyboard();

    // True when a touch screen was detected.
    bool m_touchEnabled = false;

private:
    friend class C_TSingleton<C_TInput>;

    C_TInput() = default;
    ~C_TInput();

    int m_inactivityChecks = 0;
    int m_frameUpdates = 0;
};
