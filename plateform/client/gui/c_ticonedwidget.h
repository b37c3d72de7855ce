#pragma once
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QWidget>

// A line edit or a combo box with an icon drawn over its left end: used as
// C_TIconedWidget<QLineEdit> and C_TIconedWidget<QComboBox>. The forms set the icon label's
// picture and reach the inner widget directly.
template <class T>
class C_TIconedWidget : public QWidget
{
public:
    explicit C_TIconedWidget(QWidget* parent = nullptr) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setContentsMargins(0, 0, 0, 0);
        m_inner = new T(this);
        m_inner->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        // A child of the inner widget, so it is drawn over the inner widget's left end.
        m_icon = new QLabel(m_inner);
        m_icon->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::MinimumExpanding);
        m_icon->setScaledContents(false);
        m_icon->setAlignment(Qt::AlignCenter);
        m_icon->setProperty("IconedWidget", true);  // what the style sheets select it by
    }

    T* GetWidget() const { return m_inner; }
    QLabel* GetIconLabel() const { return m_icon; }

    // The inner hint plus a square for the icon.
    QSize sizeHint() const override
    {
        const QSize s = m_inner->sizeHint();
        return QSize(s.width() + s.height(), s.height());
    }
    QSize minimumSizeHint() const override
    {
        const QSize s = m_inner->minimumSizeHint();
        return QSize(s.width() + s.height(), s.height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const QSize size = event->size();
        m_icon->setGeometry(0, 0, size.height(), size.height());
        m_inner->setGeometry(0, 0, size.width(), size.height());
        QWidget::resizeEvent(event);
    }
    // Clicks and moves on the frame itself belong to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QLabel* m_icon = nullptr;  // child of m_inner
    T* m_inner = nullptr;      // child of this widget
};
