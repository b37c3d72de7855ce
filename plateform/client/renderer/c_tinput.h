#pragma once
#include "c_tsingleton.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

class C_TWindowsEvent;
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

// The input object: what the renderer widget receives becomes nine pointer slots with their
// movement per frame, copies of the Qt events for the event manager and ready script events
// (keys, wheel, committed text); it also tells the scripts, and in the end the controller,
// how long no input came. GUI thread only, except StampInput.
class C_TInput
{
public:
    Q_DISABLE_COPY(C_TInput)
    static constexpr int kPointerCount = 9;
    // Idle levels told to the scripts, in ms of no input.
    static constexpr qint64 kLevel1Ms = 10000;
    static constexpr qint64 kLevel2Ms = 20000;
    static constexpr qint64 kLevel3Ms = 40000;
    // A paste posts at most this many characters of the clipboard.
    static constexpr int kPasteLimit = 20480;

    static void Create();
    static C_TInput* GetInstance();
    static void Delete();

    // Back to the state after creation: slots, flags, keys and the native filter installed.
    void Init();
    // Once per core step, first: the idle levels and the room's limit.
    void CheckInactivity();
    // Once per core step, last: per-frame movement, transitions and held keys start again.
    void UpdateFrame();
    // Turns the inactivity check on with a fresh last input.
    void MarkActivity();
    // Scripts resumed: the stored keyboard modifiers go back to none.
    void ResetInactivity();
    // Counts as input now. Any thread (the screen share stamps while it runs).
    void StampInput();
    // Text of the GUI's virtual keyboard: nothing to do with it here.
    void SetCommitString(const QString& text);
    void CloseVirtualKeyboard();

    // The widget's events (and the drop manager's mouse event after a drop).
    void OnMouseEvent(QMouseEvent* event);
    void OnWheelEvent(QWheelEvent* event);
    void OnKeyEvent(QKeyEvent* event);
    void OnTouchEvent(QTouchEvent* event);
    void OnGestureEvent(QGestureEvent* event);
    void OnInputMethodEvent(QInputMethodEvent* event);

    // Pressed since the last frame.
    bool IsKeyDown(int key) const;
    // The touch slot (1 to 8) bound to that touch id; -1 when none is.
    int FindFingerSlot(int id) const;
    bool IsFingerId(int id) const { return FindFingerSlot(id) >= 0; }
    // The slot of that touch id, else the first unpressed touch slot, claimed for it; null
    // when all eight are pressed.
    const S_TPointerSlot* GetFingerSlot(int id);
    // What was typed since the last call; empties it.
    QString TakeTypedText();
    // Qt::KeyboardModifiers bits of the last key event.
    int GetModifiers() const { return m_modifiers; }
    // A touch event came once since the program started.
    bool IsTouchSeen() const { return m_touchSeen; }

    // Slot index of 0 to 8; null outside.
    const S_TPointerSlot* GetPointer(int index) const;

private:
    friend class C_TSingleton<C_TInput>;
    // Tests set pointer slots and touch state where no Qt event gives the case.
    friend class C_TInputProbe;

    C_TInput();
    virtual ~C_TInput();

    S_TPointerSlot& Slot(int index) { return m_pointers[static_cast<size_t>(index)]; }
    void ResetTouchSlots();
    void MoveSystemCursor(int screenX, int screenY);
    // The single finger of a touch event as a left-button mouse event for the scripts.
    void EmulateMouse(int state, const QPointF& pos, const QPointF& screenPos);
    void PostPaste(QKeyEvent* event);

    std::array<S_TPointerSlot, kPointerCount> m_pointers;
    bool m_touchSeen = false;
    bool m_touchActive = false;  // from a touch event until TouchEnd: mouse events are ignored
    bool m_releaseAll = false;   // TouchEnd: the next UpdateFrame releases every slot
    QString m_typedText;
    QList<int> m_heldKeys;       // pressed since the last frame, each once
    // Written by the screen share's thread too, hence atomic.
    std::atomic<qint64> m_lastInputTime{0};
    bool m_inactivityCheck = false;
    // Which idle levels the scripts were told of (GUI thread): the input object's, so that a
    // new one starts with none told.
    bool m_level1Sent = false;
    bool m_level2Sent = false;
    bool m_level3Sent = false;
    bool m_tapSet = false;       // m_lastTapTime holds a tap (a clock may start at 0)
    qint64 m_lastTapTime = 0;
    QPointF m_lastTapPos;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_modifiers = 0;
    std::unique_ptr<C_TWindowsEvent> m_nativeFilter;  // owned; installed on the application
};
