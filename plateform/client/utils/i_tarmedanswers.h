#pragma once
#include <QString>
#include <QVariant>

// Answers that a test armed for named operations, in place of what a stand-in or a request
// answers by itself. Only tests install one: the program runs with none.
class I_TArmedAnswers
{
public:
    virtual ~I_TArmedAnswers() = default;
    // The armed answer for the operation ("Class::Method"), or an invalid QVariant for none.
    // May run code a test attached to the operation before it answers.
    virtual QVariant Answer(const QString& operation) = 0;
};
