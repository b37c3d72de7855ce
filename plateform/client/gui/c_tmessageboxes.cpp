#include "c_tmessageboxes.h"

#include "c_tcalltrace.h"

void C_TMessageBoxes::ShowTimedMessageBox(QWidget*, const QString& title, const QString& text, int*,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon,
                                          const char*, int timeoutSeconds, QObject*)
{
    TSTANDIN(QStringLiteral("C_TMessageBoxes::ShowTimedMessageBox(%1|%2|%3|%4|%5|%6)")
                 .arg(title, text)
                 .arg(int(buttons))
                 .arg(int(defaultButton))
                 .arg(int(icon))
                 .arg(timeoutSeconds));
}
