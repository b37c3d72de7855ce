#pragma once
#include <QObject>

// Marks mouse moves ignored and lets them through, so that a widget that does not take the
// move leaves it to its parent. It never consumes an event.
class T_TransparentMouseHandler : public QObject
{
    Q_OBJECT
public:
    explicit T_TransparentMouseHandler(QObject* parent = nullptr);
    ~T_TransparentMouseHandler() override;

signals:
    void clicked();  // declared for the connections that name it; the filter never emits it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
