// The manager's map and the shared textures across threads: a media thread updating
// streams under the manager's lock while the GUI thread creates and deletes resources, and
// copies of the manager deleted on a worker while the GUI thread releases the pictures.
#include "c_tresourcemanagerworld.h"
#include "c_tresourcestream.h"

#include <atomic>
#include <thread>

class ResourceManagerThreads : public C_TResourceManagerWorld
{
};

TEST_F(ResourceManagerThreads, AMediaThreadUpdatesStreamsWhileTheGuiThreadChangesTheMap)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    std::atomic<quint32> current{0};
    std::atomic<bool> over{false};
    std::atomic<int> frames{0};
    const QImage frame = ResourceTestFiles::Filled(32, 24, Qt::green);
    C_TTestWatchdog watchdog(std::chrono::seconds(120), "the media thread loop");
    std::thread media([&] {
        while (!over.load()) {
            const quint32 id = current.load();
            m_resources->Lock();
            if (id && m_resources->HasResource(id))
                if (auto* stream = dynamic_cast<C_TResourceStream*>(m_resources->GetResource(id))) {
                    stream->SetFrame(frame);
                    ++frames;
                }
            m_resources->Unlock();
        }
    });
    // At least 400 rounds, and on until the media thread has met a live stream: on a loaded
    // machine it may not be scheduled at all during the first rounds.
    for (int round = 0; round < 400 || frames.load() == 0; ++round) {
        const quint32 stream = m_resources->CreateResource(round % 2 ? 5 : 7, 4, QString(), QString(), true, false, 1, 0);
        ASSERT_NE(stream, 0u);
        current.store(stream);
        // Other entries come and go beside the stream.
        const quint32 font = m_resources->CreateResource(9, 0, QStringLiteral("Arial"), QStringLiteral("f%1").arg(round),
                                                         false, false, 10, 0);
        const quint32 picture =
            m_resources->CreateLocalResourceFromImage(frame, QStringLiteral("snap%1").arg(round));
        if (auto* s = dynamic_cast<C_TResourceStream*>(m_resources->GetMappedResource(stream))) s->GetTexture();
        EXPECT_TRUE(m_resources->DeleteResource(font));
        EXPECT_TRUE(m_resources->DeleteResource(picture));
        EXPECT_TRUE(m_resources->DeleteResource(stream));
        m_resources->ProcessPendingItems(true);
    }
    over.store(true);
    media.join();
    EXPECT_GT(frames.load(), 0);
    EXPECT_TRUE(m_resources->Reset());
    m_resources->ProcessPendingItems(true);
    for (const char* counter : {"C_TResource", "C_TTexture", "C_TBitMask"}) EXPECT_EQ(Alive(counter), 0) << counter;
}

TEST_F(ResourceManagerThreads, CopiesDeletedOnAWorkerShareTexturesSafely)
{
    const QImage picture = ResourceTestFiles::Filled(16, 16, Qt::red);
    C_TTestWatchdog watchdog(std::chrono::seconds(120), "the copies on a worker");
    for (int round = 0; round < 60; ++round) {
        QList<quint32> ids;
        for (int i = 0; i < 20; ++i)
            ids << m_resources->CreateLocalResourceFromImage(picture, QStringLiteral("p%1_%2").arg(round).arg(i));
        C_TResourceManager* clone = m_resources->Clone();
        ASSERT_NE(clone, nullptr);
        std::thread worker([clone] { delete clone; });
        for (quint32 id : ids) m_resources->DeleteResource(id);
        m_resources->ProcessPendingItems(true);
        worker.join();
        m_resources->ProcessPendingItems(true);
    }
    for (const char* counter : {"C_TTexture", "C_TBitMask"}) EXPECT_EQ(Alive(counter), 0) << counter;
    EXPECT_TRUE(m_resources->Reset());
    EXPECT_EQ(Alive("C_TResource"), 0);
}
