/*
 * Takes a show request by recording a trace entry, without starting anything.
 */
#include "c_tonscreenkeyboard.h"

#include "c_tcalltrace.h"

void C_TOnScreenKeyboard::Show()
{
    TTRACE(QStringLiteral("C_TOnScreenKeyboard::Show"));
}
