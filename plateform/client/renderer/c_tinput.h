#pragma once
#include "c_tsingleton.h"

#include <QString>

#include <array>

class QEvent;
class QGestureEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;

// One pointer state: the mouse in slot 0, touch fingers in 1-8, wheel steps in 3 and 4.
// The scenes and the display read slot 0 directly.
struct S_TPointerSlot
{
    // No position yet.
    static constexpr int kNoPosition = -99999;

    int m_x = kNoPosition;      // widget pixels
    int m_y = kNoPosition;
    int m_prevX = kNoPosition;  // end of the last frame, or where pressed last changed
    int m_prevY = kNoPosition;
    int m_dx = 0;               // movement over the last frame, 0 while not pressed
    int m_dy = 0;
    int m_screenX = kNoPosition;
    int m_screenY = kNoPosition;
    bool m_pressed = false;
    int m_id = -1;              // touch point id; 0 in slot 0 after touch input
    int m_transitions = 0;      // changes since the last frame

    void Reset() { *this = S_TPointerSlot(); }
};

// The input object: pointers, inactivity and the on-screen keyboard. The body is a stand-in
// until input is built: it records its calls in the call trace, and its event handlers record
// the event's type; only the input-method commit already posts its script event. Tests set
// the pointer slots directly.
class C_TInput
{
public:
    Q_DISABLE_COPY(C_TInput)
    static constexpr int kPointerCount = 9;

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

    // The widget's events.
    void OnMouseEvent(QMouseEvent* event);
    void OnWheelEvent(QWheelEvent* event);
    void OnKeyEvent(QKeyEvent* event);
    void OnTouchEvent(QTouchEvent* event);
    void OnGestureEvent(QGestureEvent* event);
    void OnInputMethodEvent(QInputMethodEvent* event);

    // The touch slot (1 to 8) bound to that touch id; -1 when none is.
    int FindFingerSlot(int id) const;

    // Slot index of 0 to 8; null outside.
    S_TPointerSlot* GetPointer(int index);
    const S_TPointerSlot* GetPointer(int index) const;

    std::array<S_TPointerSlot, kPointerCount> m_pointers;
    // True when a touch screen was detected.
    bool m_touchEnabled = false;

private:
    friend class C_TSingleton<C_TInput>;

    C_TInput() = default;
    virtual ~C_TInput();
    static QString EventEntry(const QString& handler, const QEvent* event);

    int m_inactivityChecks = 0;
    int m_frameUpdates = 0;
};
