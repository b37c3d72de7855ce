#pragma once
#include <QObject>

// Reports every resize of the watched widget with its new size; the event goes on.
class T_ResizeHandler : public QObject
{
    Q_OBJECT
public:
    explicit T_ResizeHandler(QObject* parent = nullptr);
    ~T_ResizeHandler() override;

signals:
    void OnResize(int width, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
