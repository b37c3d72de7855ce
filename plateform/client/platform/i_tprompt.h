#pragma once
#include <QString>

// The modal boxes that wait for the user, behind one seam, so tests answer them instead of a
// person.
class I_TPrompt
{
public:
    virtual ~I_TPrompt() = default;
    // A critical message box with one OK button; returns once it is closed.
    virtual void Critical(const QString& title, const QString& text) = 0;
};
