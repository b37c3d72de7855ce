#pragma once
#include <QWidget>

// The frame window around the shared screen area. Until the screen-sharing widgets land it is
// an empty frameless window: it records what it is told, is active from its show to its own
// close, and does not yet report its size to the main window.
class C_TCaptureWindows : public QWidget
{
    Q_OBJECT
public:
    explicit C_TCaptureWindows(QWidget* window);

    // Whether the shared stream plays.
    void SetPlaying(bool playing);
    bool IsActive() const { return m_active; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_active = false;
};
