#pragma once
#include <QMessageBox>
#include <QString>

class QObject;
class QWidget;

// The main window's message boxes that the core opens.
class C_TMessageBoxes
{
public:
    // A non-modal message box over the parent's screen, titled with the product name, " - "
    // and the title, that closes itself after timeoutSeconds; boxNumber receives the running
    // count of boxes, and a slot name, when given, is connected to the box's close signal on
    // receiver. A stand-in until the main window's boxes are built: it shows nothing, leaves
    // boxNumber as it is and traces "C_TMessageBoxes::ShowTimedMessageBox(<title>|<text>|
    // <buttons>|<default>|<icon>|<seconds>)" with the numeric values of the Qt enums.
    static void ShowTimedMessageBox(QWidget* parent, const QString& title, const QString& text, int* boxNumber,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    QMessageBox::Icon icon, const char* slot, int timeoutSeconds, QObject* receiver);
};
