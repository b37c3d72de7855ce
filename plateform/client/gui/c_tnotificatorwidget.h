#pragma once
#include <QRect>
#include <QWidget>

// The frameless desktop notification pop-up. Until the notification widgets land it keeps its
// placement, records its construction and each notification, and shows nothing.
class C_TNotificatorWidget : public QWidget
{
    Q_OBJECT
public:
    // placement: bit 2 against the right edge of the screen's available area (else the left),
    // bit 32 against the bottom edge (else the top). area: distances from those edges (left,
    // top) and the largest size (width, height).
    C_TNotificatorWidget(QWidget* window, int kind, int placement, const QRect& area);

    void ShowNotification(const QString& text, qint64 senderId, int kind, bool flag);
    // Entries show the sender's avatar instead of a status icon; off at construction.
    void SetShowAvatar(bool show);

    int GetKind() const { return m_kind; }
    int GetPlacement() const { return m_placement; }
    QRect GetArea() const { return m_area; }
    bool IsShowingAvatar() const { return m_showAvatar; }

private:
    int m_kind = 0;
    int m_placement = 0;
    QRect m_area;
    bool m_showAvatar = false;
};
