#pragma once
#include <QImage>
#include <QString>

// A copy of the picture with the text drawn once along its diagonal, from the lower left to
// the upper right corner, in translucent grey over the content. An empty text or picture
// gives a plain copy. Traces "DrawWatermark(<text>)".
QImage DrawWatermark(const QString& text, const QImage& picture);
