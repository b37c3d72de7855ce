#pragma once
#include <QObject>
#include <QTimer>

class QWidget;

// The developer tools. The body is a stand-in until the developer tools are built: its
// slots record their calls in the call trace, and its repaint is counted.
class C_TDevTools : public QObject
{
    Q_OBJECT
public:
    explicit C_TDevTools(QObject* parent = nullptr);
    ~C_TDevTools() override;

    // The renderer widget repaints the window after every scene draw; counted, not traced.
    void update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }

    bool m_closing = false;
    QTimer m_refreshTimer;

public slots:
    void show_hide();
    void shortcutF5();

private:
    int m_updateCount = 0;

signals:
    void updateparent(QWidget* parent);
};
