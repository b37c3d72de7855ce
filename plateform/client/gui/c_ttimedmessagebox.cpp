/*
 * Shows message boxes that do not block the caller and reports each answer by message id. The
 * ShowTimed helpers choose an icon and time-out and pass everything to ShowTimedMessageBox, which
 * takes an id, builds the box, connects the caller's slot and shows it. Showing starts a
 * one-second timer, and timerEvent counts its ticks until the time-out. A click and a time-out
 * leave by the same path: finished runs endMessage, which emits closeMessage with the id and the
 * result.
 */
#include "c_ttimedmessagebox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>

namespace {
// The one id counter of the run; touched only on the GUI thread.
int s_nextTimedMessageId = 0;

// Counted in one-second ticks: 1200 is 20 minutes, and the 600 below is 10 minutes.
constexpr int kWarningTimeoutSeconds = 1200;
constexpr int kCriticalTimeoutSeconds = 600;
constexpr Qt::WindowFlags kTimedBoxFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint;

// Centres the box on the whole screen, not on the parent window, and leaves it where it is when no
// screen exists. The screen's left and top are added so that this works on a second monitor: with
// left 1920, width 1920 and a box 400 wide, x is 1920 + (960 - 200) = 2680.
void CentreTimedBox(QWidget* box, QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    box->move(area.left() + (area.width() / 2 - box->width() / 2),
              area.top() + (area.height() / 2 - box->height() / 2));
}
}  // namespace

C_TTimedMessageBox::C_TTimedMessageBox(QWidget* parent, int messageId) : QMessageBox(parent), m_messageId(messageId)
{
    // Connected in the constructor so that every way of finishing the dialog, by button or by
    // time-out, is reported with this box's id.
    connect(this, &QDialog::finished, this, &C_TTimedMessageBox::endMessage);
}

C_TTimedMessageBox::~C_TTimedMessageBox() = default;

void C_TTimedMessageBox::setTimeout(int seconds) { m_timeout = seconds; }

int C_TTimedMessageBox::PeekNextMessageId() { return s_nextTimedMessageId; }

// Returns the current value and then steps the counter: the first box gets 0, the next 1. So 0 is
// a real id and cannot stand for "no message".
int C_TTimedMessageBox::TakeNextMessageId() { return s_nextTimedMessageId++; }

void C_TTimedMessageBox::showEvent(QShowEvent*)
{
    // A box shown again gets its full time-out back.
    m_elapsed = 0;
    // Without this, a second show would leave the earlier timer running under an id that
    // timerEvent no longer counts.
    if (m_timerId) killTimer(m_timerId);
    m_timerId = startTimer(kTickMs, Qt::CoarseTimer);
}

void C_TTimedMessageBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QMessageBox::timerEvent(event);
        return;
    }
    ++m_elapsed;
    // With a time-out of 3 the box ends on the third tick. Zero or a negative value ends it on the
    // first tick, because the count is already 1 here.
    if (m_elapsed >= m_timeout) {
        // The timer is stopped and its id cleared before done(), because done() runs the connected
        // slots; if one of them ran an event loop, another tick could finish the box a second
        // time.
        killTimer(m_timerId);
        m_timerId = 0;
        done(QMessageBox::Cancel);
    }
}

void C_TTimedMessageBox::endMessage(int res) { emit closeMessage(m_messageId, res); }

C_TTimedMessageBox* ShowTimedMessageBox(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                                        const char* slot, int timeoutSeconds, QObject* receiver)
{
    // The caller holds the id before the box exists, so an answer can never come first.
    const int id = C_TTimedMessageBox::TakeNextMessageId();
    if (messageId) *messageId = id;
    auto* box = new C_TTimedMessageBox(parent, id);
    box->setWindowFlags(kTimedBoxFlags);  // no close, minimise or maximise button
    // The returned pointer is valid only until the box closes. Callers that wait for the answer
    // should keep the message id instead.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Qellan - ") + title);
    box->setText(text);
    box->setStandardButtons(buttons);
    box->setDefaultButton(defaultButton);
    box->setIcon(icon);
    box->setModal(false);
    box->setTimeout(timeoutSeconds);
    if (slot) {
        QObject* target = receiver ? receiver : parent;
        // A string-based connection, so slot must come from the SLOT() macro, and a wrong
        // signature shows up only as a run-time warning. With neither receiver nor parent, nothing
        // is connected and the box still works.
        if (target) QObject::connect(box, SIGNAL(closeMessage(int, int)), target, slot);
    }
    box->setDefaultButton(defaultButton);
    CentreTimedBox(box, parent);
    box->show();
    CentreTimedBox(box, parent);  // again with the size the box took when shown
    return box;
}

C_TTimedMessageBox* ShowTimedInformation(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                         const char* slot, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton, int timeoutSeconds)
{
    return ShowTimedMessageBox(parent, title, text, messageId, buttons, defaultButton, QMessageBox::Information, slot,
                               timeoutSeconds, parent);
}

// The slot is null, so the answer goes nowhere unless the caller connects to closeMessage on the
// returned box.
C_TTimedMessageBox* ShowTimedWarning(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ShowTimedMessageBox(parent, title, text, messageId, buttons, defaultButton, QMessageBox::Warning, nullptr,
                               kWarningTimeoutSeconds, nullptr);
}

C_TTimedMessageBox* ShowTimedCritical(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return ShowTimedMessageBox(parent, title, text, messageId, buttons, defaultButton, QMessageBox::Critical, nullptr,
                               kCriticalTimeoutSeconds, nullptr);
}

// A null receiver is passed on as it is; ShowTimedMessageBox then looks for the slot on the
// parent.
C_TTimedMessageBox* ShowTimedQuestion(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                      const char* slot, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton, int timeoutSeconds,
                                      QObject* receiver)
{
    return ShowTimedMessageBox(parent, title, text, messageId, buttons, defaultButton, QMessageBox::Question, slot,
                               timeoutSeconds, receiver);
}
