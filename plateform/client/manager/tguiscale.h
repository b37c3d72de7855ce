#pragma once
#include <QRect>
#include <QString>

// The interface size chosen in the settings, as the next start's Qt scale factor: the file
// "GuiScale" in the application-data folder holds it, and main hands it to Qt through
// "QT_SCALE_FACTOR" before the application object exists.

// The factor for the kind (0 small, 1 medium, 2 big; anything else counts as 0) on a screen
// area of that size in physical pixels, written to "GuiScale" (nothing is written when the
// file does not open).
float ComputeGuiScale(quint32 kind, const QRect& available);
// The factor as the file and the log write it: shortest form, at most 6 significant digits.
QString GuiScaleText(float factor);

// main, after naming the application and before making the application object: sets
// "QT_SCALE_FACTOR" to the text of "GuiScale" when the environment has none and the file
// holds a finite number from 0.1 to 10. True when it set the variable.
bool ApplyStoredGuiScale();
// Before a restart: the new process inherits the environment, and a variable set by
// ApplyStoredGuiScale would hide a newer file from it. Removed only when we set it.
void RemoveAppliedGuiScale(bool applied);
