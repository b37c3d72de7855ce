/*
 * Emits clicked as the button goes down, not on its release.
 */
#include "c_tclickablelabel.h"

C_TClickableLabel::C_TClickableLabel(QWidget* parent) : QLabel(parent) {}

C_TClickableLabel::~C_TClickableLabel() = default;

void C_TClickableLabel::mousePressEvent(QMouseEvent*) { emit clicked(); }
