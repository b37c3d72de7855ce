#pragma once
#include <QObject>
#include <QTimer>

class QWidget;

// The developer tools. The body is a stand-in until the developer tools are built: its
// slots record their calls in the call trace, and its repaint is counted. It has no window,
// so it is never shown. Its signals are emitted by the debugging globals; nothing is
// connected to them yet.
class C_TDevTools : public QObject
{
    Q_OBJECT
    friend class C_TDevToolsProbe;

public:
    explicit C_TDevTools(QObject* parent = nullptr);
    ~C_TDevTools() override;

    // The renderer widget repaints the window after every scene draw; counted, not traced.
    void update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }
    // Whether the window is shown; records "C_TDevTools::isVisible".
    bool isVisible() const;

    bool m_closing = false;
    QTimer m_refreshTimer;

public slots:
    void show_hide();
    void shortcutF5();

private:
    int m_updateCount = 0;
    bool m_shown = false;

signals:
    void updateparent(QWidget* parent);
    // For the watcher: the value shown under the group and key.
    void updateDebug(QString group, QString key, QString value);
    // For the profiler: a summary row, a nested row opened, the open row closed.
    void updateProfiler(QString name, quint32 calls, quint32 timeMs);
    void addStack(QString name);
    void closeStack(quint32 timeMs);
};
