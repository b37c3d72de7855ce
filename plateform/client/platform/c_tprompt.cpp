/*
 * Puts Qt dialogs behind the prompt interface. Callers go through Get, which answers the installed
 * prompt or, when none is set, one built-in instance. The message boxes and the text input block
 * until the user answers, while ChooseFile returns at once and hands over the path later through
 * its callback.
 */
#include "c_tprompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <atomic>
#include <utility>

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

    void ChooseFile(const QString& caption, const QString& folder, const QString& filter,
                    std::function<void(const QString&)> answer) override
    {
        // At most one file dialog is pending. The QPointer turns null if the dialog is destroyed
        // elsewhere, so this delete cannot hit a stale pointer.
        delete m_fileDialog;
        // No parent: the dialog stays a window of its own while the table runs on.
        auto* dialog = new QFileDialog(nullptr, caption, folder, filter);
        // fileSelected comes only when a file is accepted, so cancelling never calls answer.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, std::move(answer));
        m_fileDialog = dialog;
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }

private:
    QPointer<QFileDialog> m_fileDialog;  // the pending one; deleted by the next ChooseFile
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
    // Only the pointer is kept, so the prompt must outlive its installation.
    g_prompt.store(prompt);
}
