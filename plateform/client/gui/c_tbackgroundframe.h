#pragma once
#include <QFrame>
#include <QPixmap>

// A frame that paints a theme picture, scaled to cover it, and darkens the part right of a
// percentage as a progress indicator. The form names the picture in the dynamic property
// "background_res"; the theme reload calls LoadBackground again.
class C_TBackgroundFrame : public QFrame
{
public:
    // The forms' layouts give the frame its parent.
    explicit C_TBackgroundFrame(QWidget* parent = nullptr);
    ~C_TBackgroundFrame() override;

    // Loads the picture named by "background_res" through the custom resources; an empty
    // name leaves the picture empty.
    void LoadBackground();
    // 0 to 99 darkens the columns from width × p / 100 on; 100 or more, or below 0, nothing.
    void SetPercent(int percent);
    int GetPercent() const { return m_percent; }
    QPixmap GetBackground() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    int m_percent = 100;
};
