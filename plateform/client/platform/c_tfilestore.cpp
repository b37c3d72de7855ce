/*
 * Hands out the process's file store, by default one that writes through the open QFileDevice and
 * unregisters bundles from Qt's resource system; Get looks up the installed store anew on each
 * call.
 */
#include "c_tfilestore.h"

#include <QFileDevice>
#include <QResource>
#include <atomic>

namespace {
class C_TSystemFileStore final : public I_TFileStore
{
public:
    // A partial write counts as failure: 3 of 5 bytes written gives false, as does the -1 of an
    // error.
    bool Write(QFileDevice& file, const QByteArray& bytes) override { return file.write(bytes) == bytes.size(); }
    bool ReleaseBundle(const QString& path, const QString& root) override
    {
        const bool released = QResource::unregisterResource(path, root);
        if (!released) QResource::unregisterResource(path, root);
        return released;
    }
};

std::atomic<I_TFileStore*> g_store{nullptr};
}

I_TFileStore* C_TFileStore::Get()
{
    static C_TSystemFileStore system;
    I_TFileStore* store = g_store.load();
    return store ? store : &system;
}

void C_TFileStore::Set(I_TFileStore* store)
{
    g_store.store(store);
}
