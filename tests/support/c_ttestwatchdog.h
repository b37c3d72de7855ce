#pragma once
// Ends the test process with a message when the scope is not left within the limit: a
// deadlock or a loop that never settles fails the case instead of hanging the run.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class C_TTestWatchdog
{
public:
    C_TTestWatchdog(std::chrono::seconds limit, std::string what) : m_what(std::move(what))
    {
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_left; })) {
                std::fprintf(stderr, "watchdog: %s did not finish in time\n", m_what.c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
    }
    ~C_TTestWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_left = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    C_TTestWatchdog(const C_TTestWatchdog&) = delete;
    C_TTestWatchdog& operator=(const C_TTestWatchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_left = false;  // guarded by m_mutex
    std::thread m_thread;
};
