#pragma once
#include <QObject>

// Watches key presses: Delete is reported and still reaches the widget; Return or Enter with
// no modifier (the keypad's allowed) is reported and consumed.
class T_KeyPressFilter : public QObject
{
    Q_OBJECT
public:
    explicit T_KeyPressFilter(QObject* parent = nullptr);
    ~T_KeyPressFilter() override;

signals:
    void deletePressed();
    void enterPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
