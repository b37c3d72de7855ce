#pragma once
#include "c_tprompt.h"

#include <QList>
#include <QPair>

// Records the boxes the program would show, closing each at once; installed for one scope.
class C_TPromptRecorder final : public I_TPrompt
{
public:
    C_TPromptRecorder() { C_TPrompt::Set(this); }
    ~C_TPromptRecorder() override { C_TPrompt::Set(nullptr); }

    void Critical(const QString& title, const QString& text) override { m_critical << qMakePair(title, text); }

    QList<QPair<QString, QString>> m_critical;
};
