// Shared files through the image provider, one process with messages fed to it: sharing,
// the owner's answers, a receiver's download operations, progress, the saved copy and its
// name, removal and reset, and the ids and messages that must change nothing.
#include "c_tresourcemanagerprobe.h"
#include "c_tpathmanager.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "c_tsharedfileprobe.h"
#include "c_ttestclock.h"
#include "s_taskadditem.h"
#include "s_taskresourcedata.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_tresourcedata.h"
#include "s_tupdatetransfertresourcestatus.h"
#include "i_tmessageemitter.h"
#include "tfileutils.h"
#include "tpackettesting.h"
#include "tscripteventtypes.h"

#include <QCryptographicHash>

using namespace PacketTesting;

namespace shared_files_test {

// The local user's number. SetUp joins with it, so files shared in these tests have it as their
// owner.
constexpr quint64 kMe = 5;

// Puts the provider into a known state for each test. Messages are fed straight to the provider,
// and what comes back is read from the channels' sent lists, the log and the posted script events.
// The helpers Log, ClearSent and TakeEvents leave a fresh starting point, so a test calls them
// before the step it wants to check alone.
class SharedFiles : public C_TResourceManagerWorld
{
protected:
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        ASSERT_NE(Images(), nullptr);
        Join(kMe, 0);
        // The tests below expect exact names in the export folder, and a taken name makes the
        // provider pick another. A report.pdf left from an earlier run would turn the next one
        // into report_2.pdf, so the folder is emptied first.
        m_export = C_TPathManager::GetInstance()->GetExportFolder();
        ASSERT_FALSE(m_export.isEmpty());
        DeleteDirectory(m_export, false);
        // Joining and starting up may post events and send messages of their own. These three
        // lines move the event index, the log and the sent lists past them.
        m_postedBefore = Posted().size();
        Log();
        ClearSent();
    }

    // The file object closes when the method returns, so the bytes are on disk before the caller
    // shares the path.
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void Feed(S_TMessage& message) { C_TSharedFileProbe::Receive(*Images(), message); }
    // Size and digest both come from the data, so packets cut from the same data complete the
    // file. The other overload takes them separately, for descriptions that are invalid or too
    // large to back with real bytes.
    void Announce(quint32 id, const QByteArray& data) { Announce(id, quint32(data.size()), Md5(data)); }
    void Announce(quint32 id, quint32 size, const QByteArray& md5)
    {
        S_TNewResourceData m;
        m.m_resID = id;
        m.m_dataSize = size;
        // The same type value that an owner's own announcement carries.
        m.m_type = 1;
        m.m_md5 = md5;
        Feed(m);
    }
    void Packet(quint32 id, const QByteArray& data, quint32 index)
    {
        // Packets hold up to 1400 bytes. Data of 3000 bytes therefore has indexes 0 to 2, with
        // sizes 1400, 1400 and 200.
        S_TResourceData m = PacketOf(data, index, id);
        Feed(m);
    }
    // Another user's shared file as it arrives here: a kind-6 resource naming its owner's path.
    quint32 Arrived(const QString& ownersPath, qint32 location = I_TResource::TLocal)
    {
        // This only makes the resource. The provider holds no file for the id until an
        // announcement brings size and digest, which is why callers go on with Announce or
        // Download.
        const quint32 id = m_resources->CreateResource(I_TResource::TFile, location, ownersPath, QString(), false, false, 0, 0);
        EXPECT_NE(id, 0u);
        ClearSent();
        Log();
        return id;
    }
    // Everything a receiver gets for a whole download of the data.
    void Download(quint32 id, const QByteArray& data)
    {
        // The announcement has to come first, since it creates the receiver that takes the
        // packets. DownloadFile isn't called: packets are taken in even when this side never asked
        // for them. Data of 2000 bytes gives two packets.
        Announce(id, data);
        for (int i = 0; i < s_TResourcePacket::CountFor(quint32(data.size())); ++i) Packet(id, data, quint32(i));
    }
    QList<TEvent> Posted() const { return m_main->GetEventManager()->GetPosted(); }
    // (type, value, value2) of the file events posted since the last call, each checked to
    // carry the id in m_fileId and no item.
    QList<QList<qint32>> TakeEvents(quint32 id)
    {
        QList<QList<qint32>> out;
        const QList<TEvent> all = Posted();
        for (int i = m_postedBefore; i < all.size(); ++i) {
            // Events without a file id belong to other parts of the manager and are passed over.
            // An event for a different file isn't passed over: it fails the id check below.
            if (all[i].m_fileId == 0) continue;
            EXPECT_EQ(all[i].m_fileId, id);
            EXPECT_EQ(all[i].m_itemId, 0u);
            out << QList<qint32>{all[i].m_type, all[i].m_value, all[i].m_value2};
        }
        // Posted() returns the whole list each time, so this index is what makes the next call
        // start after the events already taken.
        m_postedBefore = all.size();
        return out;
    }
    // Finds the newest message of type T on the file channel since the last ClearSent, or null if
    // there is none. The static cast is valid because the list was filtered by T's own type
    // number.
    template <class T>
    T* Last()
    {
        const QList<S_TMessage*> sent = Sent(TChannel::kFile, T::kType);
        return sent.isEmpty() ? nullptr : static_cast<T*>(sent.last());
    }
    static QByteArray Read(const QString& path)
    {
        // A file that can't be opened reads as empty, so comparing with non-empty data also proves
        // that the file exists.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList ExportFiles() const { return QDir(m_export).entryList(QDir::Files, QDir::Name); }

    C_TScopedTestClock m_clock;
    QString m_export;
    // Index in Posted() of the first event that TakeEvents hasn't looked at yet.
    int m_postedBefore = 0;
};

namespace E = TScriptEvent;

// ---- at the owner ---------------------------------------------------------------------------

TEST_F(SharedFiles, CreateSharedFileAnnouncesTheFileAndPublishesIt)
{
    const QByteArray data = Data(3000, 4);
    // The upper-case extension must stay as it is in the owner's path; it is the saved copy at a
    // receiver that gets a lower-case one.
    const QString path = WriteFile(QStringLiteral("report.PDF"), data);
    const quint32 id = m_resources->CreateSharedFile(path);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(Sent(TChannel::kFile, S_TNewResourceData::kType).size(), 1);
    auto* announce = Last<S_TNewResourceData>();
    EXPECT_EQ(announce->m_resID, id);
    EXPECT_EQ(announce->m_type, 1);
    EXPECT_EQ(announce->m_dataSize, 3000u);
    EXPECT_EQ(announce->m_md5, QCryptographicHash::hash(data, QCryptographicHash::Md5));
    // Sharing has two effects on the network: the description goes out on the file channel, and
    // the resource is added for the room on the logical channel.
    EXPECT_EQ(Sent(TChannel::kLogical, S_TAskAddItem::kResourceType).size(), 1);
    auto* file = dynamic_cast<C_TResourceLocalFile*>(m_resources->GetMappedResource(id));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetType(), I_TResource::TFile);
    EXPECT_EQ(file->GetPath(), path);
    EXPECT_EQ(file->GetOwner(), kMe);
    EXPECT_TRUE(Images()->HaveFile(id));
    EXPECT_EQ(Images()->GetResourceSize(id), 3000u);
    // Nothing is sent until someone asks.
    EXPECT_TRUE(Sent(TChannel::kFile, S_TResourceData::kType).isEmpty());
}

// A refused file must give id 0, one log line, no message on either channel and no resource object
// left behind. By their log lines, the first two cases stop in the packetizer's constructor and
// the last two at the size checks in ShareFile.
TEST_F(SharedFiles, AFileThatCannotBeSharedLeavesNothing)
{
    const QString empty = WriteFile(QStringLiteral("empty.txt"), QByteArray());
    const QString huge = File(QStringLiteral("huge.bin"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 2^32 bytes is the smallest size that no longer fits the 32-bit size field of an
        // announcement; cut to 32 bits it would become 0. Resizing sets the length without writing
        // 4 GiB.
        ASSERT_TRUE(file.resize(qint64(1) << 32));  // sparse
    }
    const QString missing = File(QStringLiteral("nowhere/missing.pdf"));
    struct Case
    {
        QString path;
        QStringList log;
    };
    const Case cases[] = {
        {missing, {"ERROR C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file " + missing}},
        {m_files.path(), {"ERROR C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file " + m_files.path()}},
        {empty, {"ERROR C_TResourceImageProvider::ShareFile() empty file " + empty}},
        {huge, {"ERROR C_TResourceImageProvider::ShareFile() file too big " + huge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Counted before and after the call, so a resource object created and then not released on
        // the failure path shows up.
        const int alive = Alive("C_TResource");
        EXPECT_EQ(m_resources->CreateSharedFile(c.path), 0u);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(Alive("C_TResource"), alive);
        EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());
        EXPECT_TRUE(m_logical.Channel().SentTypes().isEmpty());
    }
}

TEST_F(SharedFiles, TheOwnerIsRefusedTheDownloadOperations)
{
    const quint32 id = m_resources->CreateSharedFile(WriteFile(QStringLiteral("mine.bin"), Data(3000)));
    ASSERT_NE(id, 0u);
    ClearSent();
    Log();
    EXPECT_FALSE(Images()->DownloadFile(id));
    EXPECT_FALSE(Images()->PauseDownloadFile(id));
    EXPECT_FALSE(Images()->CancelDownloadFile(id));
    // The three operations share the end of their log line, so only the method name differs in the
    // expected text.
    const QString at = QStringLiteral("(%1) user is owner of the file.").arg(id);
    EXPECT_EQ(Log(), (QStringList{"WARNING C_TResourceImageProvider::DownloadFile" + at,
                                  "WARNING C_TResourceImageProvider::PauseDownloadFile" + at,
                                  "WARNING C_TResourceImageProvider::CancelDownloadFile" + at}));
    EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());
    EXPECT_TRUE(Images()->HaveFile(id));
}

TEST_F(SharedFiles, TheOwnerListsRequestsAndPartsWithinTheFile)
{
    // 9 * 1400 + 5 = 12605 bytes make ten packets, with indexes 0 to 9; the last holds 5 bytes.
    // The ranges below are chosen around that end.
    const quint32 id = m_resources->CreateSharedFile(WriteFile(QStringLiteral("ten.bin"), Data(9 * 1400 + 5)));
    ASSERT_NE(id, 0u);
    auto* sender = static_cast<C_TResourcePacketizer*>(C_TSharedFileProbe::File(*Images(), id));
    ClearSent();
    Log();
    S_TAskResourceData ask;
    ask.m_resID = id;
    // The same request twice must list the whole-file sender only once.
    Feed(ask);
    Feed(ask);
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()), QList<C_TResourcePacketizer*>{sender});
    struct Case
    {
        quint32 offset;
        quint32 count;
        bool queued;
        QStringList log;
    };
    const QString outside = QStringLiteral("ERROR C_TResourcePacketizer::CreatePacketsFor > %1 + %2 outside file size");
    // A range is valid when offset plus count is at most 10. {9, 1} and {0, 10} just fit, {10, 1}
    // is the first one outside, and an empty range is dropped without a log line. In the last two
    // cases a 32-bit sum would wrap to 1 and seem to fit, so they check that the range test isn't
    // fooled by overflow.
    const Case cases[] = {
        {0, 0, false, {}},
        {9, 1, true, {}},
        {0, 10, true, {}},
        {10, 1, false, {outside.arg(10).arg(1)}},
        {0xFFFFFFFFu, 2, false, {outside.arg(0xFFFFFFFFu).arg(2)}},
        {2, 0xFFFFFFFFu, false, {outside.arg(2).arg(0xFFFFFFFFu)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.count);
        // The list keeps growing over the cases, so each case compares with the length it found.
        const int parts = C_TSharedFileProbe::Parts(*Images()).size();
        S_TAskUploadResourceData part;
        part.m_resID = id;
        part.m_offset = c.offset;
        part.m_nbPacket = c.count;
        Feed(part);
        EXPECT_EQ(Log(), c.log);
        ASSERT_EQ(C_TSharedFileProbe::Parts(*Images()).size(), parts + (c.queued ? 1 : 0));
        if (c.queued) {
            // An accepted range gets a packetizer of its own, added at the end of both lists. Its
            // packet count is that of the range, not of the file.
            C_TResourcePacketizer* range = C_TSharedFileProbe::Parts(*Images()).last();
            EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()).last(), range);
            EXPECT_EQ(range->GetPacketCount(), int(c.count));
        }
        // Requests for parts must leave the state of the whole-file sender as it was.
        EXPECT_EQ(sender->GetState(), 0);
    }
    // Feeding a request only queues work. No packet has gone out and no script event has been
    // posted by the time Feed returns.
    EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());
    EXPECT_TRUE(TakeEvents(id).isEmpty());
}

TEST_F(SharedFiles, RemoveAndChangeAtTheOwner)
{
    const QString path = WriteFile(QStringLiteral("changing.bin"), Data(3000));
    const quint32 id = m_resources->CreateSharedFile(path);
    ASSERT_NE(id, 0u);
    // Queues an upload before the file changes, so that the checks below can follow it: one upload
    // is still listed after the change and the echoed announcement, and none after RemoveFile.
    S_TAskResourceData ask;
    ask.m_resID = id;
    Feed(ask);
    ClearSent();
    Log();

    // The room says the file changed: read again, announced, OnReset with the new size.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("12345");
    }
    S_TDeleteResourceData changed;
    changed.m_resID = id;
    // Cause 1 means that the content changed, so the owner reads its file again. Cause 0 means
    // removal. The five bytes appended above make the new size 3005.
    changed.m_cause = 1;
    Feed(changed);
    ASSERT_EQ(m_file.Channel().SentTypes(), QList<quint16>{S_TNewResourceData::kType});
    EXPECT_EQ(Last<S_TNewResourceData>()->m_dataSize, 3005u);
    EXPECT_EQ(Last<S_TNewResourceData>()->m_type, 1);
    EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnReset, 3005, 0}}));
    ClearSent();

    // Its own announcement fed back changes nothing.
    Announce(id, 3005, Md5(Read(path)));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceImageProvider::Ret_NewResourceData() owner of res %1 - ignored").arg(id)});
    EXPECT_TRUE(Images()->HaveFile(id));
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()).size(), 1);
    EXPECT_TRUE(TakeEvents(id).isEmpty());

    // A range asked again goes with the file.
    S_TAskUploadResourceData part;
    part.m_resID = id;
    part.m_nbPacket = 1;
    Feed(part);
    ASSERT_EQ(C_TSharedFileProbe::Parts(*Images()).size(), 1);
    // One call has to clear everything tied to the id: the queued part, the whole-file upload and
    // the held file. It also tells the room with cause 0 and posts OnRemoved locally.
    Images()->RemoveFile(id);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("LOG1 C_TResourceImageProvider::RemoveFile() Remove by user %1").arg(id)});
    EXPECT_TRUE(C_TSharedFileProbe::Parts(*Images()).isEmpty());
    ASSERT_EQ(m_file.Channel().SentTypes(), QList<quint16>{S_TDeleteResourceData::kType});
    EXPECT_EQ(Last<S_TDeleteResourceData>()->m_resID, id);
    EXPECT_EQ(Last<S_TDeleteResourceData>()->m_cause, 0);
    EXPECT_TRUE(C_TSharedFileProbe::Uploads(*Images()).isEmpty());
    EXPECT_FALSE(Images()->HaveFile(id));
    EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnRemoved, 0, 0}}));
    // The source stays where it is.
    EXPECT_TRUE(QFileInfo::exists(path));
}

// A part request makes the owner look at the source file again. If that file no longer matches
// what was announced, sending a range of it would mix two versions, so the owner drops the uploads
// and sends out news about the whole file.
TEST_F(SharedFiles, APartRequestOfAChangedOrMissingFileAnswersForTheWholeFile)
{
    struct Case
    {
        const char* what;
        bool remove;  // else the file grows
    };
    const Case cases[] = {{"grown", false}, {"removed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteFile(QStringLiteral("part-%1.bin").arg(c.what), Data(5 * 1400));
        const quint32 id = m_resources->CreateSharedFile(path);
        ASSERT_NE(id, 0u);
        S_TAskResourceData ask;
        ask.m_resID = id;
        // A whole-file upload is queued as well, to show that it goes together with the refused
        // part.
        Feed(ask);
        ClearSent();
        Log();
        if (c.remove) {
            ASSERT_TRUE(QFile::remove(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("more");
        }
        S_TAskUploadResourceData part;
        part.m_resID = id;
        part.m_offset = 1;
        part.m_nbPacket = 2;
        Feed(part);
        EXPECT_TRUE(C_TSharedFileProbe::Parts(*Images()).isEmpty());
        EXPECT_TRUE(C_TSharedFileProbe::Uploads(*Images()).isEmpty());
        ASSERT_FALSE(Sent(TChannel::kFile, S_TDeleteResourceData::kType).isEmpty());
        EXPECT_EQ(Last<S_TDeleteResourceData>()->m_resID, id);
        // With the source gone, the owner ends the sharing: one DELETE with cause 0, the file no
        // longer held, and OnRemoved posted.
        if (c.remove) {
            EXPECT_EQ(m_file.Channel().SentTypes(), QList<quint16>{S_TDeleteResourceData::kType});
            EXPECT_EQ(Last<S_TDeleteResourceData>()->m_cause, 0);
            EXPECT_EQ(Log(), QStringList{"ERROR C_TResourcePacketizer::C_TResourcePacketizer() Cannot read file " + path});
            EXPECT_FALSE(C_TSharedFileProbe::HoldsFile(*Images(), id));
            EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnRemoved, 0, 0}}));
        } else {
            // With the source changed, the file stays shared. The DELETE with cause 1 must go out
            // before the new description, whose size is 5 * 1400 + 4 = 7004. No event is posted
            // here, whereas feeding the owner a DELETE with cause 1 does post OnReset.
            EXPECT_EQ(m_file.Channel().SentTypes(), (QList<quint16>{S_TDeleteResourceData::kType, S_TNewResourceData::kType}));
            EXPECT_EQ(Last<S_TDeleteResourceData>()->m_cause, 1);
            EXPECT_EQ(Last<S_TNewResourceData>()->m_dataSize, quint32(5 * 1400 + 4));
            EXPECT_TRUE(Images()->HaveFile(id));
            EXPECT_TRUE(TakeEvents(id).isEmpty());
        }
        ClearSent();
    }
}

// ---- at a receiver --------------------------------------------------------------------------

TEST_F(SharedFiles, AReceiverDownloadsPausesResumesAndSavesTheFile)
{
    const QByteArray data = Data(3000, 8);
    const quint32 id = Arrived(QStringLiteral("/home/other/report.PDF"));
    Announce(id, data);
    // This pointer is used again after pause, cancel and resume, to check the progress of the same
    // receiver all through.
    I_TPacketizer* receiver = C_TSharedFileProbe::File(*Images(), id);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->GetKind(), I_TPacketizer::kUnPacketizer);
    EXPECT_FALSE(receiver->IsInMemory());
    EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());  // nothing asked
    EXPECT_EQ(Images()->GetResourceSize(id), 3000u);
    EXPECT_FALSE(Images()->HaveFile(id));
    EXPECT_TRUE(Log().isEmpty());

    EXPECT_TRUE(Images()->DownloadFile(id));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("LOG1 C_TResourceImageProvider::DownloadFile(%1) start download.").arg(id)});
    ASSERT_EQ(m_file.Channel().SentTypes(), QList<quint16>{S_TAskResourceData::kType});
    EXPECT_EQ(Last<S_TAskResourceData>()->m_resID, id);
    ClearSent();

    // With one packet held, a later DownloadFile is a resume and sends a status message. Without
    // any, it would be a start and send a request for the whole file.
    Packet(id, data, 0);
    struct Step
    {
        // A pointer to member, so one loop can run the three operations and compare their log line
        // and status.
        bool (C_TResourceImageProvider::*operation)(quint32);
        QString line;
        quint8 status;
    };
    // The status values sent are 1 for pause, 0 for cancel and 2 for resume. The order matters:
    // DownloadFile after a cancel still resumes, because cancelling keeps the packets already
    // received.
    const Step steps[] = {
        {&C_TResourceImageProvider::PauseDownloadFile, "LOG1 C_TResourceImageProvider::PauseDownloadFile(%1) pause download.", 1},
        {&C_TResourceImageProvider::CancelDownloadFile, "LOG1 C_TResourceImageProvider::CancelDownloadFile(%1) cancel download.", 0},
        {&C_TResourceImageProvider::DownloadFile, "LOG1 C_TResourceImageProvider::DownloadFile(%1) resume download.", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line.toStdString());
        EXPECT_TRUE((Images()->*s.operation)(id));
        EXPECT_EQ(Log(), QStringList{s.line.arg(id)});
        ASSERT_EQ(m_file.Channel().SentTypes(), QList<quint16>{S_TUpdateTransfertResourceStatus::kType});
        EXPECT_EQ(Last<S_TUpdateTransfertResourceStatus>()->m_resID, id);
        EXPECT_EQ(Last<S_TUpdateTransfertResourceStatus>()->m_status, s.status);
        ClearSent();
        // The packets stay.
        EXPECT_EQ(receiver->GetProgressBytes(), 1400);
    }

    Packet(id, data, 1);
    Packet(id, data, 2);
    // The first event comes from packet 0, fed before the loop, so this also shows that pause,
    // cancel and resume post nothing. Values are bytes received and total bytes: 1400, 2800, then
    // 3000, as the last packet holds only 200. Completion follows the last progress event.
    EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnDownload, 1400, 3000},
                                                   {E::OnDownload, 2800, 3000},
                                                   {E::OnDownload, 3000, 3000},
                                                   {E::DownloadComplete, 0, 0}}));
    // The owner's file was named report.PDF; the saved copy takes the extension in lower case.
    EXPECT_EQ(ExportFiles(), QStringList{"report.pdf"});
    EXPECT_EQ(Read(m_export + "report.pdf"), data);
    EXPECT_TRUE(Images()->HaveFile(id));
    // A shared file's packets make no picture entry.
    EXPECT_EQ(C_TResourceImageProviderProbe::Entry(*Images(), id), nullptr);
    EXPECT_FALSE(Images()->HasPreview(id));
    Log();
    EXPECT_FALSE(Images()->DownloadFile(id));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("LOG1 C_TResourceImageProvider::DownloadFile(%1) file already downloaded.").arg(id)});

    // A packet sent again after completion makes no second copy.
    Packet(id, data, 2);
    EXPECT_EQ(ExportFiles(), QStringList{"report.pdf"});
    // Only a second completion is ruled out here. Whether the repeated packet posts another
    // progress event is left open.
    const QList<QList<qint32>> again = TakeEvents(id);
    EXPECT_FALSE(again.contains(QList<qint32>{E::DownloadComplete, 0, 0}));
    EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());
}

// The channel clients hand what arrives to the message emitter only: the provider is reached
// there, and leaves it when the manager resets.
TEST_F(SharedFiles, TheFileChannelsMessagesReachTheProviderThroughTheEmitter)
{
    I_TMessageEmitter* emitter = I_TMessageEmitter::Get();
    ASSERT_NE(emitter, nullptr);
    const QByteArray data = Data(3000, 9);
    const quint32 received = Arrived(QStringLiteral("/home/other/emitted.txt"));
    S_TNewResourceData announce;
    announce.m_resID = received;
    announce.m_dataSize = quint32(data.size());
    announce.m_type = 1;
    announce.m_md5 = Md5(data);
    // Goes through the emitter and not through Feed, so this fails if the provider isn't
    // registered for the message type. The same holds for the four other types emitted below.
    emitter->Emit(&announce);
    ASSERT_TRUE(C_TSharedFileProbe::HoldsFile(*Images(), received));
    for (quint32 i = 0; i < 3; ++i) {
        S_TResourceData packet = PacketOf(data, i, received);
        emitter->Emit(&packet);
    }
    EXPECT_TRUE(Images()->HaveFile(received));
    EXPECT_EQ(Read(m_export + "emitted.txt"), data);

    const quint32 owned = m_resources->CreateSharedFile(WriteFile(QStringLiteral("sent.bin"), Data(3000)));
    ASSERT_NE(owned, 0u);
    S_TAskResourceData ask;
    ask.m_resID = owned;
    emitter->Emit(&ask);
    EXPECT_EQ(C_TSharedFileProbe::Uploads(*Images()).size(), 1);
    S_TAskUploadResourceData part;
    part.m_resID = owned;
    part.m_nbPacket = 1;
    emitter->Emit(&part);
    EXPECT_EQ(C_TSharedFileProbe::Parts(*Images()).size(), 1);

    S_TDeleteResourceData removed;
    removed.m_resID = received;
    emitter->Emit(&removed);
    EXPECT_FALSE(C_TSharedFileProbe::HoldsFile(*Images(), received));
    // Progress and completion events of the same file are still in the list, so this looks for the
    // removal among them. The index helper would also fail on any file event carrying the other
    // file's id.
    EXPECT_TRUE(TakeEvents(received).contains(QList<qint32>{E::OnRemoved, 0, 0}));

    // The provider is gone with the reset: a later message finds no receiver of it.
    ASSERT_TRUE(m_resources->Reset());
    emitter->Emit(&announce);
    emitter->Emit(&ask);
}

TEST_F(SharedFiles, SavedCopiesTakeAFreeNameOrTheId)
{
    struct Case
    {
        QString ownersPath;
        qint32 location;
        QString saved;  // %1: the id
    };
    // The cases share one export folder and depend on their order: the second report.PDF becomes
    // report_2.pdf because the first took the name. The long extension of notes.abcdefg is
    // dropped, and a backslash separates folders as a slash does. When no base name is left, as
    // with ".pdf", ".." or an empty path, the id stands in for it, and ".pdf" still keeps its
    // extension.
    const Case cases[] = {
        {"/home/other/report.PDF", I_TResource::TLocal, "report.pdf"},
        {"/home/other/report.PDF", I_TResource::TLocal, "report_2.pdf"},
        {"/srv/Report.pdf", I_TResource::TLocal, "Report.pdf"},  // the base keeps its case
        {"/home/other/notes.abcdefg", I_TResource::TLocal, "notes"},
        {"C:\\Users\\other\\memo.TXT", I_TResource::TLocal, "memo.txt"},
        {"/home/other/.pdf", I_TResource::TLocal, "%1.pdf"},
        {"/home/other/..", I_TResource::TLocal, "%1"},
        {"", I_TResource::TLocal, "%1"},
        {"", I_TResource::TRemote, "%1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownersPath.toStdString());
        const quint32 id = Arrived(c.ownersPath, c.location);
        const QByteArray data = Data(2000, id % 100);
        // QString::arg warns when the text has no place marker, so it is called only for names
        // built from the id.
        const QString expected = c.saved.contains("%1") ? c.saved.arg(id) : c.saved;
        const QStringList before = ExportFiles();
        Download(id, data);
        EXPECT_EQ(Read(m_export + expected), data);
        // Exactly one more file, which shows that a copy never replaced an earlier one.
        EXPECT_EQ(ExportFiles().size(), before.size() + 1);
        const QList<QList<qint32>> events = TakeEvents(id);
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.last(), (QList<qint32>{E::DownloadComplete, 0, 0}));
    }
}

TEST_F(SharedFiles, ACopyThatCannotBeWrittenPostsNoCompletion)
{
    const QByteArray data = Data(2000, 3);
    struct Case
    {
        const char* what;
        QString ownersPath;
        bool exportUnderAFile;
    };
    // The first name is 304 characters long with its extension, over the 255 that common file
    // systems allow. The second case destroys the export folder, so it has to stay last.
    const Case cases[] = {
        {"a base name of 300 characters", "/home/other/" + QString(300, QLatin1Char('n')) + ".txt", false},
        {"an export folder under a regular file", "/home/other/report.pdf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folder paths here end with a separator. It is cut off first, since otherwise
        // GetFileDirectory would give back the export folder and not its parent.
        const QString exportRoot = GetFileDirectory(m_export.left(m_export.size() - 1));
        if (c.exportUnderAFile) {
            DeleteDirectory(exportRoot, false);
            QDir().rmdir(exportRoot);
            // A regular file now stands where the parent folder was, so the export folder can't be
            // created again below it.
            QFile blocker(exportRoot.left(exportRoot.size() - 1));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        const quint32 id = Arrived(c.ownersPath);
        Download(id, data);
        const QStringList log = Log();
        // Both names already have a lower-case extension and are free, so the path the provider
        // tries is the owner's file name unchanged.
        QString path = m_export + GetFileName(c.ownersPath);
        EXPECT_TRUE(log.contains("ERROR C_TResourceImageProvider::Ret_ResourceData() cannot write " + path)) << log.join('\n').toStdString();
        const QList<QList<qint32>> events = TakeEvents(id);
        EXPECT_FALSE(events.contains(QList<qint32>{E::DownloadComplete, 0, 0}));
        EXPECT_FALSE(QFileInfo::exists(path));
        // The data stays held.
        EXPECT_TRUE(Images()->HaveFile(id));
    }
}

TEST_F(SharedFiles, ASecondAnnouncementResetsTheDownload)
{
    const QByteArray first = Data(3000, 1);
    const QByteArray second = Data(5000, 2);
    const quint32 id = Arrived(QStringLiteral("/home/other/draft.doc"));
    Announce(id, first);
    ASSERT_TRUE(Images()->DownloadFile(id));
    Packet(id, first, 0);
    // Takes out the progress event of the first packet, so that only the events of the second
    // announcement are compared below.
    TakeEvents(id);
    ClearSent();
    Log();
    Announce(id, second);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TResourceImageProvider::Ret_NewResourceData already have this file %1 Reset info").arg(id)});
    EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnReset, 5000, 0}}));
    EXPECT_EQ(Images()->GetResourceSize(id), 5000u);
    // The receiver is looked up again, not kept from before, because the announcement may have put
    // another object in its place.
    EXPECT_EQ(C_TSharedFileProbe::File(*Images(), id)->GetProgressBytes(), 0);
    // It starts over: ASK_RESOURCE_DATA, not a resume.
    EXPECT_TRUE(Images()->DownloadFile(id));
    // One message only, so the second announcement itself sent nothing.
    EXPECT_EQ(m_file.Channel().SentTypes(), QList<quint16>{S_TAskResourceData::kType});
}

TEST_F(SharedFiles, EventsOfFilesFrom2GiBCarryKiB)
{
    const quint32 id = Arrived(QStringLiteral("/home/other/film.mkv"));
    const quint32 size = 3000000000u;
    // Any 16 bytes do as digest, because the file never completes and the digest is never compared
    // with real data.
    Announce(id, size, QByteArray(16, 'm'));
    const QByteArray last(200, 'z');
    // The last packet of the file: 2142857 * 1400 = 2999999800, which leaves 200 bytes. It arrives
    // before packet 0, so packets out of order are covered too.
    S_TResourceData packet = Message(2142857, last, id);
    Feed(packet);
    Packet(id, Data(1400), 0);
    // Event values are signed 32-bit, which 3000000000 doesn't fit, so both numbers are given in
    // KiB, rounded down. The total is 3000000000 / 1024 = 2929687. Progress is 200 / 1024 = 0
    // first, then 1600 / 1024 = 1.
    EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnDownload, 0, 2929687}, {E::OnDownload, 1, 2929687}}));
    // The two sides of the switch, then the greatest size. 0x80000000 is given as 2097152 KiB,
    // 0x7FFFFFFF still fits and stays in bytes, and 0xFFFFFFFF rounds down to 4194303 KiB.
    // GetResourceSize below keeps to bytes for all sizes.
    Announce(id, 0x80000000u, QByteArray(16, 'n'));
    Announce(id, 0x7FFFFFFFu, QByteArray(16, 'o'));
    Announce(id, 0xFFFFFFFFu, QByteArray(16, 'p'));
    EXPECT_EQ(TakeEvents(id), (QList<QList<qint32>>{{E::OnReset, 2097152, 0}, {E::OnReset, 0x7FFFFFFF, 0},
                                                   {E::OnReset, 4194303, 0}}));
    EXPECT_EQ(Images()->GetResourceSize(id), 0xFFFFFFFFu);
}

TEST_F(SharedFiles, RemovalReachesReceiversAndUnknownIds)
{
    const quint32 id = Arrived(QStringLiteral("/home/other/gone.txt"));
    Announce(id, Data(3000));
    Log();
    // A receiver can't remove a file for the room: the call is refused with a log line, and
    // nothing is sent or dropped. Only the message fed below takes the file away.
    Images()->RemoveFile(id);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("ERROR C_TResourceImageProvider::RemoveFile() Don't own resource id %1").arg(id)});
    EXPECT_TRUE(C_TSharedFileProbe::HoldsFile(*Images(), id));
    EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());

    // The second id was never announced here. Its removal is still passed on to scripts as
    // OnRemoved, without a log line.
    for (quint32 removed : {id, 3399999u}) {
        SCOPED_TRACE(removed);
        S_TDeleteResourceData m;
        m.m_resID = removed;
        m.m_cause = 0;
        Feed(m);
        EXPECT_EQ(TakeEvents(removed), (QList<QList<qint32>>{{E::OnRemoved, 0, 0}}));
        EXPECT_FALSE(C_TSharedFileProbe::HoldsFile(*Images(), removed));
    }
    EXPECT_TRUE(Log().isEmpty());
}

// ---- ids and messages that change nothing ---------------------------------------------------

TEST_F(SharedFiles, ScriptIdsThatAreNoSharedFileAreRefused)
{
    // A real resource of another type. It shows that knowing the id isn't enough: the provider
    // must hold it as a shared file.
    const quint32 picture = m_resources->CreateResource(I_TResource::TBitmap, I_TResource::TLocal,
                                                        Png(QStringLiteral("p.png"), 8, 8), QString(), false, false, 1, 0);
    ASSERT_NE(picture, 0u);
    ClearSent();
    Log();
    for (quint32 id : {0u, 3399999u, picture}) {
        SCOPED_TRACE(id);
        const QString n = QString::number(id);
        EXPECT_FALSE(Images()->DownloadFile(id));
        EXPECT_FALSE(Images()->PauseDownloadFile(id));
        EXPECT_FALSE(Images()->CancelDownloadFile(id));
        EXPECT_FALSE(Images()->HaveFile(id));
        EXPECT_EQ(Images()->GetResourceSize(id), 0u);
        Images()->RemoveFile(id);
        // Five lines for six calls, in call order: HaveFile answers false without logging.
        EXPECT_EQ(Log(), (QStringList{"ERROR C_TResourceImageProvider::DownloadFile unknown shared file " + n,
                                      "ERROR C_TResourceImageProvider::PauseDownloadFile unknown shared file " + n,
                                      "ERROR C_TResourceImageProvider::CancelDownloadFile unknown shared file " + n,
                                      "ERROR C_TResourceImageProvider::GetResourceSize() unknown shared file " + n,
                                      "ERROR C_TResourceImageProvider::RemoveFile() Don't have resource id " + n}));
    }
    EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());
    // TakeEvents was not called in this test, so the index still stands where SetUp left it and
    // the check covers every event since then. Creating the picture may post events, but none may
    // carry a file id.
    const QList<TEvent> all = Posted();
    for (int i = m_postedBefore; i < all.size(); ++i) EXPECT_EQ(all[i].m_fileId, 0u) << all[i].m_type;
}

TEST_F(SharedFiles, MessagesOutsideTheirCaseChangeNothing)
{
    const quint32 received = Arrived(QStringLiteral("/home/other/theirs.bin"));
    // One file held as receiver and one as owner, so each message can be aimed at the side it
    // doesn't fit. No packet is fed for the first, so its progress must stay 0 throughout.
    Announce(received, Data(3000));
    const quint32 owned = m_resources->CreateSharedFile(WriteFile(QStringLiteral("mine.bin"), Data(3000)));
    ASSERT_NE(owned, 0u);
    ClearSent();
    Log();
    struct Case
    {
        const char* what;
        // The lambdas capture the local helpers and ids by reference, which is valid because the
        // cases run inside this same method.
        std::function<void()> feed;
        QStringList log;
    };
    const QString n = QString::number(received);
    auto ask = [this](quint32 id) {
        S_TAskResourceData m;
        m.m_resID = id;
        Feed(m);
    };
    auto part = [this](quint32 id) {
        S_TAskUploadResourceData m;
        m.m_resID = id;
        m.m_nbPacket = 1;
        Feed(m);
    };
    auto remove = [this](quint32 id, quint8 cause) {
        S_TDeleteResourceData m;
        m.m_resID = id;
        m.m_cause = cause;
        Feed(m);
    };
    // Messages the provider can't place are refused with a log line. Those with an empty list are
    // dropped silently: a change notice where this side isn't the owner, a cause other than 0 or
    // 1, and a status message. The bad announcements differ from a good one in one point each:
    // size 0, or a digest one byte short or long of MD5's 16.
    const Case cases[] = {
        {"ASK_RESOURCE_DATA, unknown id", [&] { ask(3399999); },
         {"ERROR C_TResourceImageProvider::Ret_AskFile() unknown shared file 3399999"}},
        {"ASK_RESOURCE_DATA to a receiver", [&] { ask(received); },
         {"ERROR C_TResourceImageProvider::Ret_AskFile() Don't own resource id " + n}},
        {"part request, unknown id", [&] { part(3399999); },
         {"ERROR C_TResourceImageProvider::Ret_AskUploadResourceData() Unknown file 3399999"}},
        {"part request to a receiver", [&] { part(received); },
         {"WARNING C_TResourceImageProvider::Ret_AskUploadResourceData() not owner of file " + n}},
        {"DELETE cause 1 at a receiver", [&] { remove(received, 1); }, {}},
        {"DELETE cause 1, unknown id", [&] { remove(3399999, 1); }, {}},
        {"DELETE cause 2", [&] { remove(owned, 2); }, {}},
        {"DELETE cause 255", [&] { remove(received, 255); }, {}},
        {"a status message", [&] {
             S_TUpdateTransfertResourceStatus m;
             m.m_resID = received;
             m.m_status = 1;
             Feed(m);
         }, {}},
        {"RESOURCE_DATA for the owner's file", [&] { Packet(owned, Data(3000), 0); },
         {QStringLiteral("WARNING C_TResourceImageProvider::Ret_ResourceData() already owner of res %1").arg(owned)}},
        {"an announcement of size 0", [&] { Announce(3399998, 0, QByteArray(16, 'a')); },
         {"ERROR C_TResourceImageProvider::Ret_NewResourceData() invalid description 3399998"}},
        {"an MD5 of 15 bytes", [&] { Announce(3399998, 10, QByteArray(15, 'a')); },
         {"ERROR C_TResourceImageProvider::Ret_NewResourceData() invalid description 3399998"}},
        {"an MD5 of 17 bytes", [&] { Announce(3399998, 10, QByteArray(17, 'a')); },
         {"ERROR C_TResourceImageProvider::Ret_NewResourceData() invalid description 3399998"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.feed();
        // After each case both files must be as before, nothing sent, nothing queued, and the id
        // of the bad announcements not held. Checking inside the loop names the case that did the
        // change.
        EXPECT_EQ(Log(), c.log);
        EXPECT_TRUE(m_file.Channel().SentTypes().isEmpty());
        EXPECT_TRUE(C_TSharedFileProbe::Uploads(*Images()).isEmpty());
        EXPECT_TRUE(C_TSharedFileProbe::HoldsFile(*Images(), received));
        EXPECT_TRUE(Images()->HaveFile(owned));
        EXPECT_FALSE(C_TSharedFileProbe::HoldsFile(*Images(), 3399998));
        EXPECT_EQ(C_TSharedFileProbe::File(*Images(), received)->GetProgressBytes(), 0);
    }
    const QList<TEvent> all = Posted();
    for (int i = m_postedBefore; i < all.size(); ++i) EXPECT_EQ(all[i].m_fileId, 0u) << all[i].m_type;
}
}  // namespace shared_files_test
