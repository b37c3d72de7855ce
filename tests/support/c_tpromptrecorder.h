#pragma once
#include "c_tprompt.h"

#include <QList>
#include <QPair>

// Records the boxes the program would show, closing each at once; installed for one scope.
// Text prompts take the armed answers in order, then answer as a cancelled box.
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

    // The next text prompt is accepted with that text.
    void AnswerText(const QString& text) { m_textAnswers << qMakePair(true, text); }

    QList<QPair<QString, QString>> m_critical;
    QList<S_TTextPrompt> m_textPrompts;
    QList<QPair<bool, QString>> m_textAnswers;
};
