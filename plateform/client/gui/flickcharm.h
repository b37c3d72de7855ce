#pragma once
#include <QObject>

class QWidget;

// Kinetic scrolling for the scroll areas of the panels. Until that work lands ApplyTo records
// the widget it was given and changes nothing: the areas scroll as plain Qt areas.
class FlickCharm : public QObject
{
public:
    FlickCharm();
    ~FlickCharm() override;

    void ApplyTo(QWidget* widget);
};
