/*
 * Keeps a worker thread asleep on a condition variable until it is told to end. The stop flag is
 * changed only under m_mutex, which run holds whenever it tests the flag, so a wake-up cannot slip
 * in unseen between the test and the wait.
 */
#include "c_tautosave.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tresourcemanager.h"

#include <QMutexLocker>

namespace {
constexpr unsigned long kStopWaitStepMs = 250;
}

C_TAutoSave::C_TAutoSave() : m_startMs(C_TClock::WallMs()) {}

C_TAutoSave::~C_TAutoSave()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::~C_TAutoSave"));
    // Destroying a QThread that still runs aborts the process.
    StopThread();
    delete m_resources;
}

void C_TAutoSave::Start()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::Start"));
    {
        QMutexLocker lock(&m_mutex);
        // Cleared before start(), or a thread started again after a stop would end at once.
        m_stopRequested = false;
    }
    start();
}

void C_TAutoSave::StopAndWait()
{
    TSTANDIN(QStringLiteral("C_TAutoSave::StopAndWait"));
    StopThread();
}

void C_TAutoSave::StopThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopRequested = true;
        m_wait.wakeAll();
    }
    while (!wait(kStopWaitStepMs)) {
    }
}

void C_TAutoSave::run()
{
    QMutexLocker lock(&m_mutex);
    while (!m_stopRequested) m_wait.wait(&m_mutex);
}
