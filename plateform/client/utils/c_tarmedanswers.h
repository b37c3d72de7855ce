#pragma once
#include "i_tarmedanswers.h"

#include <atomic>

// Process-wide access to the armed answers, null unless a test installs them.
class C_TArmedAnswers
{
public:
    static I_TArmedAnswers* Get() { return s_answers.load(std::memory_order_acquire); }
    // Installs the answers (not owned); null removes them.
    static void Set(I_TArmedAnswers* answers) { s_answers.store(answers, std::memory_order_release); }

    // What a test armed for the operation, else the caller's own answer.
    template <class T>
    static T Answer(const char* operation, T own)
    {
        I_TArmedAnswers* answers = Get();
        if (!answers) return own;
        const QVariant armed = answers->Answer(QString::fromLatin1(operation));
        return armed.isValid() ? armed.value<T>() : own;
    }

private:
    static inline std::atomic<I_TArmedAnswers*> s_answers{nullptr};
};
