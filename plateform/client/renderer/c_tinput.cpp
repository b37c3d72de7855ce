#include "c_tinput.h"

#include "c_tcalltrace.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "tscripteventtypes.h"

#include <QGestureEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

void C_TInput::Create()
{
    C_TSingleton<C_TInput>::Create();
}

C_TInput* C_TInput::GetInstance()
{
    return C_TSingleton<C_TInput>::Get();
}

void C_TInput::Delete()
{
    C_TSingleton<C_TInput>::Destroy();
}

C_TInput::~C_TInput()
{
    TSTANDIN(QStringLiteral("C_TInput::~C_TInput"));
}

void C_TInput::Init()
{
    for (S_TPointerSlot& slot : m_pointers) slot.Reset();
    TSTANDIN(QStringLiteral("C_TInput::Init"));
}

S_TPointerSlot* C_TInput::GetPointer(int index)
{
    return index >= 0 && index < kPointerCount ? &m_pointers[static_cast<size_t>(index)] : nullptr;
}

const S_TPointerSlot* C_TInput::GetPointer(int index) const
{
    return index >= 0 && index < kPointerCount ? &m_pointers[static_cast<size_t>(index)] : nullptr;
}

int C_TInput::FindFingerSlot(int id) const
{
    // -1 marks a slot that holds no finger.
    if (id < 0) return -1;
    for (int slot = 1; slot < kPointerCount; ++slot)
        if (m_pointers[static_cast<size_t>(slot)].m_id == id) return slot;
    return -1;
}

void C_TInput::MarkActivity()
{
    TSTANDIN(QStringLiteral("C_TInput::MarkActivity"));
}

void C_TInput::ResetInactivity()
{
    TSTANDIN(QStringLiteral("C_TInput::ResetInactivity"));
}

void C_TInput::SetCommitString(const QString& text)
{
    TSTANDIN(QStringLiteral("C_TInput::SetCommitString(%1)").arg(text));
}

void C_TInput::CloseVirtualKeyboard()
{
    TSTANDIN(QStringLiteral("C_TInput::CloseVirtualKeyboard"));
}

// "<handler>(<Qt event type>)", and the key for key events.
QString C_TInput::EventEntry(const QString& handler, const QEvent* event)
{
    QString entry = QStringLiteral("%1(%2").arg(handler).arg(event ? int(event->type()) : 0);
    if (event && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        entry += QStringLiteral(",%1").arg(static_cast<const QKeyEvent*>(event)->key());
    return entry + QLatin1Char(')');
}

void C_TInput::OnMouseEvent(QMouseEvent* event)
{
    TSTANDIN(EventEntry(QStringLiteral("C_TInput::OnMouseEvent"), event));
}

void C_TInput::OnWheelEvent(QWheelEvent* event)
{
    TSTANDIN(EventEntry(QStringLiteral("C_TInput::OnWheelEvent"), event));
}

void C_TInput::OnKeyEvent(QKeyEvent* event)
{
    TSTANDIN(EventEntry(QStringLiteral("C_TInput::OnKeyEvent"), event));
}

void C_TInput::OnTouchEvent(QTouchEvent* event)
{
    TSTANDIN(EventEntry(QStringLiteral("C_TInput::OnTouchEvent"), event));
}

void C_TInput::OnGestureEvent(QGestureEvent* event)
{
    TSTANDIN(EventEntry(QStringLiteral("C_TInput::OnGestureEvent"), event));
    if (event) event->accept();
}

// A committed text arrives as a key press without key: key 0, flag false (the record's
// defaults) and "key_col " followed by the text.
void C_TInput::OnInputMethodEvent(QInputMethodEvent* event)
{
    if (!event) return;
    if (!event->commitString().isEmpty()) {
        C_TMain* main = C_TMain::Get();
        if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) {
            TEvent keyPress(TScriptEvent::KeyPress);
            keyPress.m_text = QStringLiteral("key_col ") + event->commitString();
            events->PostEvent(keyPress);
        }
    }
    event->accept();
}
