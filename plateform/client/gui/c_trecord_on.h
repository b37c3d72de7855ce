#pragma once
#include <QWidget>

// The notice that the microphone keeps recording while the window is minimised. Until its
// form lands it is an empty frameless window that records what it is asked; OnClose closes it.
class C_TRecord_On : public QWidget
{
    Q_OBJECT
public:
    explicit C_TRecord_On(QWidget* window);

    void CheckButton();
    void ShowContent();
    void Retranslate();

public slots:
    void OnClose();
};
