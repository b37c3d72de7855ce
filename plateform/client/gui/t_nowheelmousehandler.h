#pragma once
#include <QObject>

// Keeps wheel events from the watched widget (combo boxes, sliders): the event is marked
// ignored and consumed, so Qt hands it on to the parents and a scroll area around the widget
// scrolls instead of the widget changing its value.
class T_NoWheelMouseHandler : public QObject
{
    Q_OBJECT
public:
    explicit T_NoWheelMouseHandler(QObject* parent = nullptr);
    ~T_NoWheelMouseHandler() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
