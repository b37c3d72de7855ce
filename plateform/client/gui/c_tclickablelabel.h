#pragma once
#include <QLabel>

// A label that reports presses of any mouse button.
class C_TClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit C_TClickableLabel(QWidget* parent = nullptr);
    ~C_TClickableLabel() override;

signals:
    void clicked();

protected:
    // The press is not handed to the label's own handling.
    void mousePressEvent(QMouseEvent* event) override;
};
