#pragma once
// Records the answers of timed message boxes: a widget with the slot the boxes are
// connected to by signature ("1Answer(int, int)"), usable as the boxes' parent or receiver.
#include <QList>
#include <QPair>
#include <QWidget>

class C_TTimedAnswerRecorder : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kSlot = "1Answer(int, int)";  // what SLOT(Answer(int, int)) gives

    QList<QPair<int, int>> m_answers;  // (message id, standard-button code)

public slots:
    void Answer(int id, int result) { m_answers << qMakePair(id, result); }
};
