// The plug-in interface: the callback registry and its three pushes, what it answers a
// library (logs, folders, pictures of resources, scale, script events), its open request on
// the running table, and the remote-control callback.
#include "../resources/c_tresourcemanagerworld.h"
#include "c_tappinterface.h"
#include "c_tbitmapstream.h"
#include "c_tbitmapstreammanager.h"
#include "c_tbitmapstreamprobe.h"
#include "c_tcalltracerecorder.h"
#include "c_tdllremotecontrol.h"
#include "c_tdropfile.h"
#include "c_tdropfileprobe.h"
#include "c_tpathmanager.h"
#include "c_ttestseams.h"
#include "c_troom.h"
#include "datacallback.h"
#include "tcontrollerreset.h"
#include "tresourcetransfers.h"
#include "tscriptbundles.h"
#include "s_tasktexture.h"
#include "tscripteventtypes.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {
// A library's callback that notes what the application pushed to it. Any thread.
class C_TRecordingCallback : public dllcommon::DataCallback
{
public:
    explicit C_TRecordingCallback(QString tag = QString()) : m_tag(std::move(tag)) {}
    void OnProxySettings(const QString& host, quint16 port, const QString& user, const QString& password) override
    {
        ++m_proxies;
        Note(QStringLiteral("%1proxy %2 %3 %4 %5").arg(m_tag, host).arg(port).arg(user, password));
        if (m_onProxy) m_onProxy();
    }
    void OnLanguage(const QString& language) override { Note(m_tag + QStringLiteral("language ") + language); }
    void OnLuaMessage(int number, const QString& text) override
    {
        Note(QStringLiteral("%1lua %2 %3").arg(m_tag).arg(number).arg(text));
    }
    QStringList Calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    std::atomic<int> m_proxies{0};
    std::function<void()> m_onProxy;

private:
    void Note(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        if (m_calls.size() < 4) m_calls << call;
    }
    QString m_tag;
    mutable QMutex m_mutex;
    QStringList m_calls;  // the first four; guarded by m_mutex
};

QStringList Lines(const QString& level)
{
    QStringList out;
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.startsWith(level + QLatin1Char(' '))) out << line.mid(level.size() + 1);
    return out;
}
}  // namespace

// ---- the registry ------------------------------------------------------------------------

// The first registration of a name holds; a message goes to its name's callback only, an
// unknown name and a null callback each say so; the pushes reach every callback, in key order.
TEST(AppInterfaceRegistry, RegistersOncePerNameAndDeliversByName)
{
    C_TAppInterface plugins;
    C_TRecordingCallback first(QStringLiteral("x:")), second(QStringLiteral("x2:")), other(QStringLiteral("a:"));
    plugins.SendLanguage(QStringLiteral("fr"));  // nobody registered: nothing happens
    TestLogLines::TakeLevelAndText();

    plugins.RegisterCallBack(QStringLiteral("x"), &first);
    plugins.RegisterCallBack(QStringLiteral("x"), &second);
    EXPECT_EQ(Lines(QStringLiteral("ERROR")), QStringList{"C_TAppInterface::RegisterCallBack(x) Already register"});
    plugins.RegisterCallBack(QStringLiteral("a"), &other);
    plugins.RegisterCallBack(QStringLiteral("z"), nullptr);

    plugins.ReceiveLuaMessage(QStringLiteral("x"), 1, QStringLiteral("t"));
    plugins.ReceiveLuaMessage(QStringLiteral("y"), 1, QStringLiteral("t"));
    plugins.ReceiveLuaMessage(QStringLiteral("z"), 2, QStringLiteral("u"));
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(lines, (QStringList{"WARNING C_TAppInterface::ReceiveLuaMessage(y) unknown dll",
                                  "ERROR C_TAppInterface::ReceiveLuaMessage(z) dll callback NULL"}));
    EXPECT_EQ(first.Calls(), QStringList{"x:lua 1 t"});
    EXPECT_TRUE(second.Calls().isEmpty());

    plugins.SendProxySettings(QStringLiteral("127.0.0.1"), 3128, QStringLiteral("u"), QStringLiteral("p"));
    plugins.SendLanguage(QStringLiteral("en"));
    EXPECT_EQ(first.Calls(), (QStringList{"x:lua 1 t", "x:proxy 127.0.0.1 3128 u p", "x:language en"}));
    EXPECT_EQ(other.Calls(), (QStringList{"a:proxy 127.0.0.1 3128 u p", "a:language en"}));

    // The controller clears the registry before the interface goes.
    plugins.ClearCallbacks();
    plugins.ReceiveLuaMessage(QStringLiteral("x"), 1, QStringLiteral("t"));
    EXPECT_EQ(Lines(QStringLiteral("WARNING")), QStringList{"C_TAppInterface::ReceiveLuaMessage(x) unknown dll"});
}

// The pushes call the callbacks outside the registry's lock: a callback that registers
// another library from inside one returns, and the new one hears the next push.
TEST(AppInterfaceRegistry, ACallbackMayRegisterFromInsideAPush)
{
    C_TAppInterface plugins;
    C_TRecordingCallback outer, inner(QStringLiteral("in:"));
    outer.m_onProxy = [&] { plugins.RegisterCallBack(QStringLiteral("inner"), &inner); };
    plugins.RegisterCallBack(QStringLiteral("outer"), &outer);
    plugins.SendProxySettings(QStringLiteral("h"), 1, QString(), QString());
    plugins.SendProxySettings(QStringLiteral("h"), 2, QString(), QString());
    EXPECT_EQ(inner.Calls(), QStringList{"in:proxy h 2  "});
    TestLogLines::TakeLevelAndText();
}

// The network check's thread broadcasts while the GUI thread registers: every callback is
// either seen or not, never half-stored, and the last push reaches all of them.
TEST(AppInterfaceRegistry, BroadcastsWhileLibrariesRegister)
{
    C_TAppInterface plugins;
    std::vector<std::unique_ptr<C_TRecordingCallback>> callbacks;
    for (int i = 0; i < 100; ++i) callbacks.push_back(std::make_unique<C_TRecordingCallback>());
    QThread* sender = QThread::create([&] {
        for (int i = 0; i < 10000; ++i) plugins.SendProxySettings(QStringLiteral("h"), 8080, QString(), QString());
    });
    sender->start();
    for (int i = 0; i < 100; ++i) plugins.RegisterCallBack(QStringLiteral("lib%1").arg(i), callbacks[i].get());
    ASSERT_TRUE(sender->wait(60000));
    delete sender;
    plugins.SendProxySettings(QStringLiteral("h"), 8080, QString(), QString());
    for (const auto& callback : callbacks) {
        EXPECT_GE(callback->m_proxies.load(), 1);
        EXPECT_LE(callback->m_proxies.load(), 10001);
    }
}

// ---- the controller's side ----------------------------------------------------------------

class AppInterfaceWorld : public C_TResourceManagerWorld
{
protected:
    AppInterfaceWorld()
    {
        TestSupport::MarkHome();
        TestSupport::InstallTestScriptBundle();
    }
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        m_plugins = m_main->GetAppInterface();
        ASSERT_NE(m_plugins, nullptr);
    }
    void TearDown() override
    {
        if (m_main->GetRoom()) m_main->GetRoom()->Reset();
        C_TResourceManagerWorld::TearDown();
    }

    C_TAppInterface* m_plugins = nullptr;
};

// A library's lines carry "DLL > " at their level; its folders are the user's, as given,
// and the day's export folder, made for it.
TEST_F(AppInterfaceWorld, LogsAndFolders)
{
    m_plugins->LogInfo(QStringLiteral("i"));
    m_plugins->LogWarning(QStringLiteral("w"));
    m_plugins->LogError(QStringLiteral("e"));
    EXPECT_EQ(Log(), (QStringList{"LOG1 DLL > i", "WARNING DLL > w", "ERROR DLL > e"}));

    const QString data = C_TPathManager::GetInstance()->GetUserDataFolder();
    for (const QString& relative : {QStringLiteral("../x"), QStringLiteral("a/b/"), QString()}) {
        EXPECT_EQ(m_plugins->GetDataPath(relative), data + relative);
    }
    EXPECT_FALSE(QFileInfo::exists(data + "a"));

    const QString exports = C_TPathManager::GetInstance()->GetExportFolder();
    QDir(exports).removeRecursively();
    EXPECT_EQ(m_plugins->GetExportPath(), exports);
    EXPECT_TRUE(QFileInfo(exports).isDir());
    EXPECT_EQ(m_plugins->GetDPIScaleFactor(), 100) << "no main window";
}

// A library's event reaches the scripts as "DllMessage" with its three values.
TEST_F(AppInterfaceWorld, PostsTheScriptsADllMessage)
{
    m_main->LoadMainPackage();
    TestSupport::TraceClear();
    m_plugins->PostScriptEvent(QStringLiteral("a"), 7, QStringLiteral("b"));
    const QList<TEvent> posted = m_main->GetEventManager()->GetPosted();
    ASSERT_FALSE(posted.isEmpty());
    const TEvent& event = posted.last();
    EXPECT_EQ(event.m_type, TScriptEvent::DllMessage);
    EXPECT_EQ(event.m_text, "a");
    EXPECT_EQ(event.m_value, 7);
    EXPECT_EQ(event.m_text2, "b");
    EXPECT_EQ(event.m_itemId, 0u);
    EXPECT_EQ(event.m_fileId, 0u);
    EXPECT_EQ(C_TEventManager::GetEventName(event.m_type), "DllMessage");
}

// A picture whose data has not all arrived (its preview shown) is null and asked for once;
// once it has arrived the full picture is there. An unknown id and a font give nothing.
TEST_F(AppInterfaceWorld, PicturesOfResourcesOnceTheirDataIsComplete)
{
    ASSERT_TRUE(m_resources->InitSystemResources());
    Join(5, 0);
    const QString cache = File(QStringLiteral("cache/"));
    ASSERT_TRUE(QDir().mkpath(cache));
    Images()->SetDownloadFolder(cache);
    constexpr quint32 kTheirs = C_TSynchCommonManager::kItemUserDefined * 2 + 7;
    C_TResourceImage sent(m_resources, I_TResource::TLocal);
    sent.SetID(kTheirs);
    sent.SetPath(QStringLiteral("/on/their/machine/photo.png"));
    sent.SetOwner(0x99);
    sent.SetRect(0, 0, 48, 32);
    ASSERT_TRUE(m_resources->AddItem(sent.ToSynchItem(0x99)));
    const QByteArray preview = ResourceTestFiles::Encode(ResourceTestFiles::Filled(12, 8, Qt::red), "JPG");
    Images()->ReceiveMessage(ResourceTransfers::Preview(kTheirs, preview).get());
    ClearSent();

    EXPECT_TRUE(m_plugins->GetResourceImage(kTheirs).isNull());
    EXPECT_TRUE(m_plugins->GetResourceImage(kTheirs).isNull());
    EXPECT_EQ(Sent(TChannel::kFile, S_TAskTexture::kType).size(), 1) << "asked once";

    const QByteArray data = ResourceTestFiles::Encode(ResourceTestFiles::Filled(48, 32, Qt::green), "PNG");
    Images()->ReceiveMessage(ResourceTransfers::Announce(kTheirs, data).get());
    for (const auto& packet : ResourceTransfers::Packets(kTheirs, data)) Images()->ReceiveMessage(packet.get());
    const QImage picture = m_plugins->GetResourceImage(kTheirs);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(48, 32));
    EXPECT_EQ(QColor(picture.pixel(10, 10)), QColor(Qt::green));

    EXPECT_TRUE(m_plugins->GetResourceImage(0x7ffffff).isNull());
    const quint32 font = m_resources->CreateResource(I_TResource::TText, I_TResource::TLocal, QString(), QStringLiteral("f"),
                                                     true, false, 1, 0);
    ASSERT_NE(font, 0u);
    EXPECT_TRUE(m_plugins->GetResourceImage(font).isNull());
    Log();
}

// The open request acts only at the table, refuses the common zone of a room with named
// zones, and otherwise drops a local file as opened or queues a link.
TEST_F(AppInterfaceWorld, OpensFilesAndLinksOnlyAtTheTable)
{
    const QString pdf = File(QStringLiteral("report \"1\".pdf"));
    const QUrl file = QUrl::fromLocalFile(pdf);
    const QUrl link(QStringLiteral("https://127.0.0.1:1/files/x/report.PDF"));
    C_TDropfile& drops = *m_main->GetDropManager();
    m_main->SetTableRunning(true);
    const auto queued = [&] {
        return C_TDropfileProbe::Documents(drops).size() + C_TDropfileProbe::Urls(drops).size();
    };
    m_plugins->OpenUrl(file);  // no connection at all
    Join(5, 0, TConnectionStatus::kLogged);
    m_plugins->OpenUrl(file);
    m_plugins->OpenUrl(link);
    EXPECT_EQ(queued(), 0);

    SetStatus(TConnectionStatus::kInTable);
    m_plugins->OpenUrl(file);
    m_plugins->OpenUrl(link);
    EXPECT_EQ(C_TDropfileProbe::Documents(drops), QStringList{pdf});
    EXPECT_EQ(C_TDropfileProbe::Urls(drops), QList<QUrl>{link});
    C_TDropfileProbe::ClearQueues(drops);

    m_main->LoadMainPackage();
    m_main->GetRoom()->SetZoneName(2, QStringLiteral("A"));
    ASSERT_EQ(C_TRoom::GetCurrentZone(), 1);
    TestSupport::TraceClear();
    m_plugins->OpenUrl(file);
    m_plugins->OpenUrl(link);
    EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("SessionError")),
              (QStringList{"C_TLUABridge::SessionError(27)", "C_TLUABridge::SessionError(27)"}));
    EXPECT_EQ(queued(), 0);
    m_main->SetTableRunning(false);
    Log();
}

// A library that registered hears the language the user stores once the controller is
// online, and not before.
TEST_F(AppInterfaceWorld, TheStoredLanguageReachesTheLibrariesOnceOnline)
{
    C_TRecordingCallback library;
    m_plugins->RegisterCallBack(QStringLiteral("lib"), &library);
    m_main->SetConfString(QStringLiteral("Language"), QStringLiteral("fr"), false);
    EXPECT_TRUE(library.Calls().isEmpty());
    TestSupport::Seams().SetFullAccess(true);
    m_main->StartOnline();
    m_main->SetConfString(QStringLiteral("Language"), QStringLiteral("en"), false);
    EXPECT_EQ(library.Calls(), QStringList{"language en"});
    m_plugins->ClearCallbacks();
    Log();
}

// The remote control answers the screen share's area and scale, and keeps its id.
TEST_F(AppInterfaceWorld, TheRemoteControlAnswersTheScreenShare)
{
    C_TDllRemoteControl control;
    dllcontrol::RemoteDataCallback& callback = control;
    C_TBitmapStream* share = m_main->GetBitmapStreamManager()->GetBitmapStream(C_TBitmapStream::kScreenShare);
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(callback.GetCaptureRect().isNull());
    C_TBitmapStreamProbe::SetRect(*share, QRect(10, 20, 300, 200));
    EXPECT_EQ(callback.GetCaptureRect(), QRect(10, 20, 300, 200));
    EXPECT_EQ(callback.GetCaptureScale(), 100);

    EXPECT_TRUE(control.HasId(0));
    callback.SetId(4);
    EXPECT_TRUE(control.HasId(4));
    callback.Reset();
    EXPECT_FALSE(control.HasId(4));
    EXPECT_TRUE(control.HasId(0));
}
