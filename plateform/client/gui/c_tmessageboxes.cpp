/*
 * Traces a request for a timed message box, then passes it on unchanged to the shared function.
 */
#include "c_tmessageboxes.h"

#include "c_tcalltrace.h"
#include "c_ttimedmessagebox.h"

// The global function has the same name, so the call below needs its leading colons; without them
// it would find this method and recurse without end.
void C_TMessageBoxes::ShowTimedMessageBox(QWidget* parent, const QString& title, const QString& text, int* boxNumber,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                                          const char* slot, int timeoutSeconds, QObject* receiver)
{
    // Button flags appear as their sum: Ok with Cancel is 1024 + 4194304 = 4195328.
    TTRACE(QStringLiteral("C_TMessageBoxes::ShowTimedMessageBox(%1|%2|%3|%4|%5|%6)")
               .arg(title, text)
               .arg(int(buttons))
               .arg(int(defaultButton))
               .arg(int(icon))
               .arg(timeoutSeconds));
    ::ShowTimedMessageBox(parent, title, text, boxNumber, buttons, defaultButton, icon, slot, timeoutSeconds,
                          receiver);
}
