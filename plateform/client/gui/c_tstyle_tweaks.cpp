/*
 * Constructs the style without naming a base style and records that.
 */
#include "c_tstyle_tweaks.h"

#include "c_tcalltrace.h"

C_TStyle_tweaks::C_TStyle_tweaks()
{
    TSTANDIN(QStringLiteral("C_TStyle_tweaks::C_TStyle_tweaks"));
}
