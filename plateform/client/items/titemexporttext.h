#pragma once
#include <QString>
#include <QtGlobal>

class C_TItem;

// What the table's exports and a script's single-item export write of an item.

// The text of a text item: element 0 of PROPERTY_RESSOURCE_VALUE; empty for other items.
QString ExportTextOf(const C_TItem* item);
// The note as a text file holds it: a bell before a line feed joins the two lines, and a
// lone bell goes.
QString ExportFileText(const QString& text);
// The banner drawn over exported pictures for the room's secrecy level: none at 0, and none
// from 4 up.
QString ExportWatermarkFor(quint8 secrecy);
