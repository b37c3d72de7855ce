#pragma once
#include <QMessageBox>
#include <QString>

class QObject;
class QWidget;

// The main window's message boxes that the core opens.
class C_TMessageBoxes
{
public:
    // The shared self-closing box (ShowTimedMessageBox of c_ttimedmessagebox.h): non-modal,
    // over the parent's screen, titled with the product name, " - " and the title, closed by
    // itself after timeoutSeconds; boxNumber receives the box's message id, and a slot, when
    // given, is connected to the box's close signal on receiver. Traces
    // "C_TMessageBoxes::ShowTimedMessageBox(<title>|<text>|<buttons>|<default>|<icon>|<seconds>)"
    // with the numeric values of the Qt enums.
    static void ShowTimedMessageBox(QWidget* parent, const QString& title, const QString& text, int* boxNumber,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    QMessageBox::Icon icon, const char* slot, int timeoutSeconds, QObject* receiver);
};
