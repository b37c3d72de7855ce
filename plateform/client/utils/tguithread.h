#pragma once
// The GUI-thread rule, checked where it is stated: TASSERT_GUI_THREAD() opens an operation
// that only the GUI thread may call. Reached from another thread, it fails Q_ASSERT in a
// debug build; a release build writes one ERROR line per call site and goes on.
#include "tlog.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

// True on the application object's thread, and while no application object exists (there is
// no GUI thread then to keep the call on).
bool IsGuiThread();
// Runs fn on the GUI thread later, without waiting; dropped while no application object exists.
void PostToGuiThread(std::function<void()> fn);
// The ERROR line "<function> called off <thread>" at site, written the first time only; the
// GUI-thread rule and the per-object thread checkers both report through it.
void ReportOffThread(std::atomic<bool>& reported, const QString& site, const char* function, const char* thread);

#define TASSERT_GUI_THREAD()                                                   \
    do {                                                                       \
        if (!IsGuiThread()) {                                                  \
            static std::atomic<bool> tguiReported_{false};                     \
            ReportOffThread(tguiReported_, TLOG_SITE, Q_FUNC_INFO, "the GUI thread"); \
            Q_ASSERT_X(false, Q_FUNC_INFO, "called off the GUI thread");       \
        }                                                                      \
    } while (0)
