/*
 * Holds the settings of a desktop pop-up and records each call in the journal, without drawing
 * anything.
 */
#include "c_tnotificatorwidget.h"

#include "c_tcalltrace.h"

// The window flags make it a frameless tool window above the others; window is its parent and so
// deletes it.
C_TNotificatorWidget::C_TNotificatorWidget(QWidget* window, int kind, int placement, const QRect& area)
    : QWidget(window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_kind(kind),
      m_placement(placement),
      m_area(area)
{
    TSTANDIN(QStringLiteral("C_TNotificatorWidget::C_TNotificatorWidget(%1,%2)").arg(kind).arg(placement));
}

void C_TNotificatorWidget::ShowNotification(const QString&, qint64 senderId, int kind, bool flag)
{
    // The text stays out of the journal: it is a user's chat line.
    TSTANDIN(QStringLiteral("C_TNotificatorWidget::ShowNotification(%1,%2,%3)")
                 .arg(senderId)
                 .arg(kind)
                 .arg(C_TCallTrace::Bool(flag)));
}

void C_TNotificatorWidget::SetShowAvatar(bool show)
{
    // Stored as well as recorded, so IsShowingAvatar reports the last value set.
    m_showAvatar = show;
    TSTANDIN(QStringLiteral("C_TNotificatorWidget::SetShowAvatar(%1)").arg(C_TCallTrace::Bool(show)));
}
