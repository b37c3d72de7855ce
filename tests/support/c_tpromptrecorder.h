#pragma once
#include "c_tprompt.h"

#include <QList>
#include <QPair>

#include <functional>
#include <utility>

// Records the boxes the program would show, closing each at once; installed for one scope.
// Text prompts take the armed answers in order, then answer as a cancelled box; questions
// take theirs the same way, then answer No. File choices wait for the test's answer, the last
// request replacing the one before.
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

    struct S_TFileChoice
    {
        QString caption;
        QString folder;
        QString filter;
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

    // Records the request; the last one stays pending until the test answers it.
    void ChooseFile(const QString& caption, const QString& folder, const QString& filter,
                    std::function<void(const QString&)> answer) override
    {
        m_fileChoices << S_TFileChoice{caption, folder, filter};
        m_pendingFileChoice = std::move(answer);
    }
    bool HasPendingFileChoice() const { return bool(m_pendingFileChoice); }
    // The user picks that file in the pending dialog, which then closes.
    void AnswerFileChoice(const QString& path)
    {
        std::function<void(const QString&)> answer = std::move(m_pendingFileChoice);
        m_pendingFileChoice = nullptr;
        if (answer) answer(path);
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
    QList<S_TFileChoice> m_fileChoices;
    std::function<void(const QString&)> m_pendingFileChoice;
};
