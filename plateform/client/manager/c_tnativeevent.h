#pragma once
#include <QAbstractNativeEventFilter>
#include <QString>

class I_TAdminGUI;

// The running instance's receiver of hand-over messages (numbered as the window messages
// WM_USER+2001..2007 were) and of the session-end request (17). On Linux they arrive from
// the instance channel and the termination signals, not as native events, so
// nativeEventFilter passes every native event on and Handle does the work.
class C_TNativeEvent : public QAbstractNativeEventFilter
{
public:
    Q_DISABLE_COPY(C_TNativeEvent)
    // The window may be absent: the messages that need it then do nothing but are handled.
    explicit C_TNativeEvent(I_TAdminGUI* gui) : m_gui(gui) {}
    ~C_TNativeEvent() override = default;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

    // True when the message number is one of ours. An empty text stands for a missing
    // atom: handled, nothing stored. result, when given, receives TRUE (1) for a stop.
    bool Handle(quint32 number, const QString& text, long* result = nullptr);

private:
    I_TAdminGUI* m_gui;
};
