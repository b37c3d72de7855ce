#include "c_tprompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <atomic>

namespace {
class C_TSystemPrompt final : public I_TPrompt
{
public:
    void Critical(const QString& title, const QString& text) override
    {
        QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
    }

    void Information(const QString& title, const QString& text) override
    {
        QMessageBox::information(QApplication::activeWindow(), title, text, QMessageBox::Ok);
    }

    bool GetText(const QString& title, const QString& label, bool password, const QString& initial,
                 QString& text) override
    {
        bool accepted = false;
        text = QInputDialog::getText(QApplication::activeWindow(), title, label,
                                     password ? QLineEdit::Password : QLineEdit::Normal, initial, &accepted);
        return accepted;
    }

    bool Question(const QString& title, const QString& text) override
    {
        return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
};

std::atomic<I_TPrompt*> g_prompt{nullptr};
}

I_TPrompt* C_TPrompt::Get()
{
    static C_TSystemPrompt system;
    I_TPrompt* prompt = g_prompt.load();
    return prompt ? prompt : &system;
}

void C_TPrompt::Set(I_TPrompt* prompt)
{
    g_prompt.store(prompt);
}
