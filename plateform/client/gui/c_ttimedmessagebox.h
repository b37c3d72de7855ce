#pragma once
#include <QMessageBox>
#include <QString>

class QObject;
class QWidget;

// The program's shared non-modal message box that closes itself: the caller gets a message
// id at once and later the answer through a slot taking (message id, standard-button code).
// A box nobody answers finishes with Cancel after its time-out. Boxes are made through
// ShowTimedMessageBox and delete themselves once closed. GUI thread only.
class C_TTimedMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutSeconds = 86400;
    static constexpr int kTickMs = 1000;

    C_TTimedMessageBox(QWidget* parent, int messageId);
    ~C_TTimedMessageBox() override;

    void setTimeout(int seconds);
    int GetTimeout() const { return m_timeout; }
    int GetMessageId() const { return m_messageId; }
    int GetElapsed() const { return m_elapsed; }

    // The id the next box takes; ids come from one counter that only goes up.
    static int PeekNextMessageId();
    static int TakeNextMessageId();

signals:
    void closeMessage(int idMsg, int result);

protected:
    // Counts whole seconds; at the time-out the box finishes with Cancel, whatever its buttons.
    void timerEvent(QTimerEvent* event) override;
    // Restarts the count and the one-second timer; the message box's own show handling is
    // left out.
    void showEvent(QShowEvent* event) override;

private slots:
    void endMessage(int res);

private:
    // Tests deliver the box's ticks themselves: its timer is Qt's own, beyond the clock seam.
    friend class C_TTimedMessageBoxProbe;

    int m_elapsed = 0;
    int m_timeout = kDefaultTimeoutSeconds;
    int m_messageId = 0;
    int m_timerId = 0;  // the running one-second timer, 0 when none
};

// Shows a box titled "Qellan - " + title over the parent's screen (the primary screen without
// a parent) and returns it at once; *messageId (when not null) holds the box's id before
// anything else is built. slot is a SLOT() signature taking (int, int), connected on receiver,
// or on the parent when receiver is null; a null slot means nobody hears the answer.
C_TTimedMessageBox* ShowTimedMessageBox(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                                        const char* slot, int timeoutSeconds, QObject* receiver);

// Information icon; the slot is looked up on the parent.
C_TTimedMessageBox* ShowTimedInformation(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                         const char* slot, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton, int timeoutSeconds);
// Warning icon, no slot, 1200 s.
C_TTimedMessageBox* ShowTimedWarning(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
// Critical icon, no slot, 600 s.
C_TTimedMessageBox* ShowTimedCritical(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton);
// Question icon.
C_TTimedMessageBox* ShowTimedQuestion(QWidget* parent, const QString& title, const QString& text, int* messageId,
                                      const char* slot, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton, int timeoutSeconds,
                                      QObject* receiver);
