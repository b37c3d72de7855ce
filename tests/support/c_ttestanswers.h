#pragma once
#include "c_tarmedanswers.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace TestSupport {
// Whether product code asks the armed answers for the operation: the keys are read off the
// product sources when the build is configured.
bool IsAskedOperation(const QString& operation);
}  // namespace TestSupport

// The armed answers of the tests; the support main installs one for the whole process and
// disarms everything at the end of each test. Arming an operation no product code asks for
// fails the test: the answer would never be read.
class C_TTestAnswers final : public I_TArmedAnswers
{
public:
    QVariant Answer(const QString& operation) override
    {
        std::function<void()> call;
        QVariant answer;
        {
            QMutexLocker lock(&m_mutex);
            call = m_calls.value(operation);
            auto it = m_answers.find(operation);
            if (it != m_answers.end()) {
                answer = it->value;
                if (it->times > 0 && --it->times == 0) m_answers.erase(it);
            }
        }
        // Outside the lock: the code may arm again or re-enter the caller.
        if (call) call();
        return answer;
    }

    // Every call answers the value; with times > 0, only that many calls do.
    void Arm(const QString& operation, const QVariant& value, int times = -1)
    {
        ExpectAsked(operation);
        QMutexLocker lock(&m_mutex);
        m_answers.insert(operation, S_Armed{value, times});
    }
    // Code run inside every call of the operation (before it answers); empty removes it.
    void OnCall(const QString& operation, std::function<void()> call)
    {
        if (call) ExpectAsked(operation);
        QMutexLocker lock(&m_mutex);
        if (call) m_calls.insert(operation, std::move(call));
        else m_calls.remove(operation);
    }
    void Disarm(const QString& operation)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.remove(operation);
        m_calls.remove(operation);
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_answers.clear();
        m_calls.clear();
    }

private:
    static void ExpectAsked(const QString& operation)
    {
        if (!TestSupport::IsAskedOperation(operation))
            ADD_FAILURE() << "no product code asks for the armed answer " << operation.toStdString();
    }

    struct S_Armed
    {
        QVariant value;
        int times = -1;
    };
    QMutex m_mutex;
    QHash<QString, S_Armed> m_answers;              // guarded by m_mutex
    QHash<QString, std::function<void()>> m_calls;  // guarded by m_mutex
};

namespace TestSupport {
// The process's armed answers (never destroyed).
C_TTestAnswers& TestAnswers();

inline void Arm(const QString& operation, const QVariant& value, int times = -1)
{
    TestAnswers().Arm(operation, value, times);
}
inline void OnCall(const QString& operation, std::function<void()> call)
{
    TestAnswers().OnCall(operation, std::move(call));
}
inline void Disarm(const QString& operation)
{
    TestAnswers().Disarm(operation);
}
// The calls of the operation answer the values in turn; past the last one the operation
// answers its own value again.
inline void ArmSequence(const QString& operation, const QVariantList& answers)
{
    Disarm(operation);
    if (answers.isEmpty()) return;
    Arm(operation, answers.first());
    auto taken = std::make_shared<int>(0);
    OnCall(operation, [operation, answers, taken] {
        // Runs once the call has its answer: arms the next call's.
        const int next = ++*taken;
        if (next < answers.size()) Arm(operation, answers[next]);
        else Disarm(operation);
    });
}
}  // namespace TestSupport
