#pragma once
#include <QWidget>

// The webcam views inside the video-conference frame. Until the webcam widgets land it holds
// no view and records what it is asked.
class C_TWebcamPanel : public QWidget
{
    Q_OBJECT
public:
    explicit C_TWebcamPanel(QWidget* parent);

    // Marks every view dirty and refreshes them.
    void RefreshCams();
    // Removes every view and builds one per user slot of the room again.
    void ClearAndRebuild();
    // Whether video is received (value > 0); passed on to each view.
    void SetVideoReceive(qint64 value);
    bool IsVideoReceived() const { return m_videoReceived; }

private:
    bool m_videoReceived = false;
};
