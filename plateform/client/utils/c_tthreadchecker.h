#pragma once
// A thread rule of one object, checked where it is stated: a checker belongs to one thread,
// and TASSERT_ON_THREAD(checker) opens an operation that only that thread may call. Reached
// from another thread, it fails Q_ASSERT in a debug build; a release build writes one ERROR
// line per call site and goes on, as TASSERT_GUI_THREAD does for the GUI thread.
#include "tguithread.h"
#include "tlog.h"

#include <QtGlobal>

#include <atomic>

class C_TThreadChecker
{
public:
    // Belongs to the constructing thread.
    C_TThreadChecker();
    C_TThreadChecker(const C_TThreadChecker&) = delete;
    C_TThreadChecker& operator=(const C_TThreadChecker&) = delete;

    // True on the checker's thread. A detached checker belongs to the first thread that asks.
    // Threads are told apart by id, and an ended thread's id may be given to a new one.
    bool IsCurrent() const;
    // Gives the checker up: the next thread that asks takes it. For an object made on one
    // thread and then used on a thread of its own, or whose thread ends and is started anew.
    void Detach();

private:
    mutable std::atomic<Qt::HANDLE> m_thread;
};

#define TASSERT_ON_THREAD(checker)                                             \
    do {                                                                       \
        if (!(checker).IsCurrent()) {                                          \
            static std::atomic<bool> tthreadReported_{false};                  \
            ReportOffThread(tthreadReported_, TLOG_SITE, Q_FUNC_INFO, "its thread"); \
            Q_ASSERT_X(false, Q_FUNC_INFO, "called off its thread");           \
        }                                                                      \
    } while (0)
