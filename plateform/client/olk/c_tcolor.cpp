/*
 * Passes the script's colour text on to QColor's own parser.
 */
#include "c_tcolor.h"

void C_TColor::SetNamedColor(const QString& name)
{
    setNamedColor(name);
}
