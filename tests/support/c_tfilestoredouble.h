#pragma once
// The file store of the tests: the system's writes and releases, except the failures a test
// asks for. The support main installs one for the whole process and clears it at the end of
// each test.
#include "c_tfilestore.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

class C_TFileStoreDouble final : public I_TFileStore
{
public:
    // The store that does the writes nothing fails.
    explicit C_TFileStoreDouble(I_TFileStore* system) : m_system(system) {}

    // Writes into a file whose name starts with `name` ("item.nolu", "P1.dat") succeed
    // `writes` times, then the next `failures` fail (all of them for -1): a full disk.
    void FailWrites(const QString& name, int writes, int failures = -1)
    {
        QMutexLocker lock(&m_mutex);
        m_rules << S_TRule{name, writes, failures};
    }
    // The next `times` releases fail: the bundle stays held.
    void FailReleases(int times)
    {
        QMutexLocker lock(&m_mutex);
        m_failingReleases = times;
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_rules.clear();
        m_failingReleases = 0;
    }

    bool Write(QFileDevice& file, const QByteArray& bytes) override
    {
        if (WriteFails(QFileInfo(file.fileName()).fileName())) return false;
        return m_system->Write(file, bytes);
    }
    bool ReleaseBundle(const QString& path, const QString& root) override
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_failingReleases > 0) {
                --m_failingReleases;
                return false;
            }
        }
        return m_system->ReleaseBundle(path, root);
    }

private:
    struct S_TRule
    {
        QString name;
        int writes;
        int failures;
    };

    bool WriteFails(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
            if (!name.startsWith(it->name)) continue;
            if (it->writes > 0) {
                --it->writes;
                return false;
            }
            if (it->failures > 0 && --it->failures == 0) m_rules.erase(it);
            return true;
        }
        return false;
    }

    I_TFileStore* const m_system;
    QMutex m_mutex;
    QList<S_TRule> m_rules;     // guarded by m_mutex
    int m_failingReleases = 0;  // guarded by m_mutex
};

namespace TestSupport {
// The process's file store (never destroyed).
C_TFileStoreDouble& FileStore();

// The item file's writes succeed for the first `writes` calls and fail from then on, until
// the end of the test: a full disk half way through a save.
inline void FailItemFileWritesAfter(int writes)
{
    FileStore().FailWrites(QStringLiteral("item.nolu"), writes);
}
}  // namespace TestSupport
