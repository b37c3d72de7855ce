/*
 * Draws a stored pixmap on top of a normal QLabel; with no pixmap set, the label looks like any
 * other.
 */
#include "c_tsectionlabel.h"

#include <QPainter>

namespace {
constexpr int kSectionIconLeft = 5;
}

C_TSectionLabel::C_TSectionLabel(QWidget* parent) : QLabel(parent) {}

C_TSectionLabel::~C_TSectionLabel() = default;

void C_TSectionLabel::SetIcon(const QPixmap& icon) { m_icon = icon; }

void C_TSectionLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_icon.isNull()) return;
    QPainter painter(this);
    // Halves are whole-number divisions: in a label 40 high, an icon 16 high starts at 20 - 8 =
    // 12.
    painter.drawPixmap(kSectionIconLeft, height() / 2 - m_icon.height() / 2, m_icon);
}
