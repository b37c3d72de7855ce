#pragma once
#include <QLabel>
#include <QPixmap>

// A label that paints an icon at its left end, vertically centred, over its own painting.
class C_TSectionLabel : public QLabel
{
public:
    explicit C_TSectionLabel(QWidget* parent = nullptr);
    ~C_TSectionLabel() override;

    void SetIcon(const QPixmap& icon);
    QPixmap GetIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_icon;
};
