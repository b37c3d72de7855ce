#pragma once
#include <QString>

#include <functional>

// The modal boxes that wait for the user, behind one seam, so tests answer them instead of a
// person.
class I_TPrompt
{
public:
    virtual ~I_TPrompt() = default;
    // A critical message box with one OK button; returns once it is closed.
    virtual void Critical(const QString& title, const QString& text) = 0;
    // An information message box with one OK button over the main window; returns once it
    // is closed.
    virtual void Information(const QString& title, const QString& text) = 0;
    // A one-line text input box over the main window, starting with initial; the characters
    // are hidden with password. True when accepted, with the text entered.
    virtual bool GetText(const QString& title, const QString& label, bool password, const QString& initial,
                         QString& text) = 0;
    // A question box with the buttons Yes and No over the main window; true for Yes. Closing
    // the box any other way answers No.
    virtual bool Question(const QString& title, const QString& text) = 0;
    // A file dialog that does not wait: it opens in folder with the filter and returns at once;
    // answer gets the chosen file later, and nothing when the dialog is cancelled. A second
    // call closes a dialog still open first, so only the last choice can answer.
    virtual void ChooseFile(const QString& caption, const QString& folder, const QString& filter,
                            std::function<void(const QString&)> answer) = 0;
};
