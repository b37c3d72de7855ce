#pragma once
#include "c_tprompt.h"

#include <QList>
#include <QPair>

#include <functional>

// Records the boxes the program would show, closing each at once; installed for one scope.
// Text prompts take the armed answers in order, then answer as a cancelled box; questions
// take theirs the same way, then answer No.
class C_TPromptRecorder final : public I_TPrompt
{
public:
    struct S_TTextPrompt
    {
        QString title;
        QString label;
        bool password = false;
        QString initial;
    };

    C_TPromptRecorder() { C_TPrompt::Set(this); }
    ~C_TPromptRecorder() override { C_TPrompt::Set(nullptr); }

    void Critical(const QString& title, const QString& text) override { m_critical << qMakePair(title, text); }
    void Information(const QString& title, const QString& text) override
    {
        m_information << qMakePair(title, text);
        if (m_onInformation) m_onInformation();
    }

    bool GetText(const QString& title, const QString& label, bool password, const QString& initial,
                 QString& text) override
    {
        m_textPrompts << S_TTextPrompt{title, label, password, initial};
        if (m_textAnswers.isEmpty()) {
            text.clear();
            return false;
        }
        const QPair<bool, QString> answer = m_textAnswers.takeFirst();
        text = answer.second;
        return answer.first;
    }

    bool Question(const QString& title, const QString& text) override
    {
        m_questions << qMakePair(title, text);
        return !m_questionAnswers.isEmpty() && m_questionAnswers.takeFirst();
    }

    // The next question is answered Yes (true) or No.
    void AnswerQuestion(bool yes) { m_questionAnswers << yes; }

    // The next text prompt is accepted with that text.
    void AnswerText(const QString& text) { m_textAnswers << qMakePair(true, text); }

    QList<QPair<QString, QString>> m_critical;
    QList<QPair<QString, QString>> m_information;
    // Runs while an information box is "open", as a nested event loop would let others run.
    std::function<void()> m_onInformation;
    QList<S_TTextPrompt> m_textPrompts;
    QList<QPair<bool, QString>> m_textAnswers;
    QList<QPair<QString, QString>> m_questions;
    QList<bool> m_questionAnswers;
};
