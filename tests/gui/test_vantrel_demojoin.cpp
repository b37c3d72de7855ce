// The join by a typed code, in-process with the demo world: the real controller and window,
// the real clock (the window's own start and update timers drive the core), the demo
// launcher's back end as the API host and its room-server peer as the room's servers. Each
// case reads the back end's record, the GUI messages the window received and the window.
#include "c_tcalltracerecorder.h"
#include "c_tdemoworld.h"
#include "c_tloginmanager.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tpromptrecorder.h"
#include "c_tsavepanel.h"
#include "c_ttimedmessagebox.h"
#include "c_tvantrelprobe.h"
#include "i_tserversmanager.h"
#include "testsupport.h"
#include "tscriptbundles.h"
#include "tguicommandcodes.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "vantrel.h"
#include "tcontrollerreset.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <tuple>

namespace {
// A sign-in and a join on a loaded machine; never a timing assertion.
constexpr int kFlowMs = 60000;

// The window, with every core message it receives noted before it acts on it.
class C_TNotingVantrel : public Vantrel
{
public:
    using S_TMessage = std::tuple<qint32, qint64, QString>;
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override
    {
        m_messages << S_TMessage(code, value, text);
        Vantrel::MessageFromCore(code, value, text);
    }
    void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) override
    {
        m_messages << S_TMessage(code, value, text);
        Vantrel::MessageFromCoreForceAsynch(code, value, text);
    }
    QList<S_TMessage> m_messages;
};

class VantrelDemoJoin : public ::testing::Test
{
protected:
    VantrelDemoJoin() { TestSupport::MarkHome(); }
    ~VantrelDemoJoin() override { TestSupport::EndController(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_world.Start()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.UseDeployment()) << m_world.ErrorText().toStdString();
        ASSERT_TRUE(m_world.PrepareHome(TestSupport::HomeDir(), false)) << m_world.ErrorText().toStdString();
        // The home package with its entry functions, as the program installs its own.
        ASSERT_TRUE(TestSupport::InstallTestScriptBundle());
        m_main = C_TMain::Create();
        ASSERT_NE(m_main, nullptr);
        m_main->Init();
        m_window = std::make_unique<C_TNotingVantrel>();
        m_probe = std::make_unique<C_TVantrelProbe>(*m_window);
        QObject::connect(&m_probe->UpdateTimer(), &QTimer::timeout, [this] { ++m_ticks; });
        m_main->AttachGUI(m_window.get());
        m_window->show();
        // The window's start timer starts the core, then its update timer runs the steps.
        ASSERT_TRUE(Wait([&] { return m_ticks > 0; })) << "the window never ran a step";
    }

    void TearDown() override
    {
        // The channels close before the peers go, and the controller outlives the window.
        if (I_TServersManager* servers = I_TServersManager::Get()) servers->DisconnectAll();
        if (m_main) m_main->AttachGUI(nullptr);
        m_probe.reset();
        m_window.reset();
    }

    static bool Wait(const std::function<bool()>& condition, int timeoutMs = kFlowMs)
    {
        return C_TBackendPeer::WaitUntil(condition, timeoutMs);
    }
    // A text field of a command: its 16-bit little-endian count and its UTF-8 bytes.
    static QByteArray Field(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        return QByteArray(1, char(utf8.size() & 0xFF)) + char((utf8.size() >> 8) & 0xFF) + utf8;
    }
    static QByteArray Command(quint16 code) { return QByteArray(1, char(code & 0xFF)) + char(code >> 8); }

    // Signs in as the demo user through the window's own login command, as its login does.
    void SignIn()
    {
        m_main->QueueGUICommand(Command(TGuiCommand::GUI_LOGIN) + Field(C_TDemoWorld::Email())
                                + Field(C_TDemoWorld::Password()) + char(1));
        ASSERT_TRUE(Wait([] { return C_TLoginManager::GetInstance() && C_TLoginManager::GetInstance()->IsLoggedIn(); }))
            << BackendRequests().join(QStringLiteral(", ")).toStdString();
    }
    void Join(const QString& code)
    {
        m_main->QueueGUICommand(Command(TGuiCommand::GUI_REJOIN_ROOM) + Field(code) + Field(QString()));
    }
    // Waits until the window has run that many more update steps.
    bool Steps(int count)
    {
        const int until = m_ticks + count;
        return Wait([&] { return m_ticks >= until; });
    }

    QStringList BackendRequests()
    {
        QStringList out;
        for (const QJsonObject& r : m_world.Backend().Record()) out << r.value(QStringLiteral("endpoint")).toString();
        return out;
    }
    // The codes of the back end's code joins, in arrival order. The demo HOME starts without
    // the demo package: the first join fetches it from the back end and, with a new package
    // file, asks for the room once more, so a first join of "demo_room" reads twice.
    QStringList CodeJoins()
    {
        QStringList out;
        for (const QJsonObject& r : m_world.Backend().Requests(QStringLiteral("rooms/sessioncodejoin")))
            out << r.value(QStringLiteral("json")).toObject().value(QStringLiteral("code")).toString();
        return out;
    }
    // The window's messages of the join road (17, 13, 15, 16) since the index, as (code, value).
    QList<QPair<qint32, qint64>> JoinMessages(int from = 0) const
    {
        QList<QPair<qint32, qint64>> out;
        for (int i = from; i < m_window->m_messages.size(); ++i) {
            const auto& [code, value, text] = m_window->m_messages.at(i);
            Q_UNUSED(text);
            if (code == TGuiMessage::CORE_PANEL_MODE || code == TGuiMessage::CORE_JOIN_RESULT
                || code == TGuiMessage::CORE_ROOM_ENTERED || code == TGuiMessage::CORE_ROOM_LEFT)
                out << qMakePair(code, value);
        }
        return out;
    }
    QList<C_TTimedMessageBox*> Boxes() const { return m_window->findChildren<C_TTimedMessageBox*>(); }

    C_TPromptRecorder m_prompts;
    C_TDemoWorld m_world;
    C_TMain* m_main = nullptr;
    std::unique_ptr<C_TNotingVantrel> m_window;
    std::unique_ptr<C_TVantrelProbe> m_probe;
    int m_ticks = 0;
};

using Msg = QPair<qint32, qint64>;
}  // namespace

// A refused password is asked of the back end once per user action, whether Return or the
// button sends it: each request counts towards the account's lockout.
TEST_F(VantrelDemoJoin, EachSignInActionSendsOneRequest)
{
    C_TLoginPanel* panel = m_window->GetLoginPanel();
    ASSERT_NE(panel, nullptr);
    Ui_LoginPanel& login = panel->GetUi();
    login.m_email->setText(C_TDemoWorld::Email());
    QTest::keyClick(login.m_email, Qt::Key_Return);
    ASSERT_TRUE(Wait([&] { return !panel->IsEmailStep(); })) << BackendRequests().join(QStringLiteral(", ")).toStdString();

    auto signIns = [&] { return BackendRequests().count(QStringLiteral("users/login")); };
    auto results = [&] {
        int n = 0;
        for (const auto& [code, value, text] : m_window->m_messages) n += code == TGuiMessage::CORE_LOGIN_RESULT ? 1 : 0;
        return n;
    };
    const struct
    {
        const char* name;
        QString password;
        bool byButton;
    } cases[] = {
        {"Return on a wrong password", QStringLiteral("Wrong-4321"), false},
        {"a click on a wrong password", QStringLiteral("Wrong-4321"), true},
        {"Return on the right password", C_TDemoWorld::Password(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = signIns();
        const int resultsBefore = results();
        ASSERT_TRUE(Wait([&] { return login.m_mdp->isEnabled() && login.m_accountLogin->isEnabled(); }));
        login.m_mdp->setText(c.password);
        if (c.byButton)
            QTest::mouseClick(login.m_accountLogin, Qt::LeftButton);
        else
            QTest::keyClick(login.m_mdp, Qt::Key_Return);
        ASSERT_TRUE(Wait([&] { return results() > resultsBefore; }));
        // A second request would have been sent before the result.
        EXPECT_EQ(signIns(), before + 1);
        EXPECT_EQ(results(), resultsBefore + 1);
    }
    EXPECT_TRUE(C_TLoginManager::GetInstance() && C_TLoginManager::GetInstance()->IsLoggedIn());
}

TEST_F(VantrelDemoJoin, ATypedCodeIsJoinedThroughTheBackEnd)
{
    SignIn();
    TestSupport::TraceClear();
    Join(QStringLiteral("demo_room"));
    ASSERT_TRUE(Wait([&] { return CodeJoins().size() == 2; })) << BackendRequests().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(CodeJoins(), (QStringList{QStringLiteral("demo_room"), QStringLiteral("demo_room")}));
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRoomConnector::CreateFromCode(demo_room)")), 1);
    // Between the two: the package from the back end's bundle store.
    const QStringList requests = BackendRequests();
    const int fetch = requests.lastIndexOf(QStringLiteral("packages/getlastversion"));
    EXPECT_LT(requests.indexOf(QStringLiteral("rooms/sessioncodejoin")), fetch);
    EXPECT_LT(fetch, requests.lastIndexOf(QStringLiteral("rooms/sessioncodejoin")));
    // The join goes on to the room's servers with the join answer's ports.
    EXPECT_TRUE(Wait([&] { return !m_world.Rooms().Frames(42, 0).isEmpty(); }));
}

TEST_F(VantrelDemoJoin, AnUnknownCodeIsRefusedAndTheWindowGoesHome)
{
    SignIn();
    const int from = static_cast<int>(m_window->m_messages.size());
    Join(QStringLiteral("nosuch"));
    ASSERT_TRUE(Wait([&] { return JoinMessages(from).contains(Msg(TGuiMessage::CORE_ROOM_LEFT, 0)); }))
        << BackendRequests().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(CodeJoins(), QStringList{QStringLiteral("nosuch")});
    // The join's loading page, then the refusal: the failure page, the box, the way home.
    EXPECT_EQ(JoinMessages(from), (QList<Msg>{{TGuiMessage::CORE_PANEL_MODE, 5},
                                              {TGuiMessage::CORE_PANEL_MODE, 6},
                                              {TGuiMessage::CORE_JOIN_RESULT, TJoinResult::NOT_OPEN},
                                              {TGuiMessage::CORE_ROOM_LEFT, 0}}));
    QStringList texts;
    for (C_TTimedMessageBox* box : Boxes()) texts << box->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("La salle n'est pas encore ouverte."))) << texts.join(" | ").toStdString();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Qellan"));
    EXPECT_TRUE(m_window->GetSavePanel()->treeHistoric->isEnabled());
    EXPECT_FALSE(m_probe->InTable());
}

TEST_F(VantrelDemoJoin, ACodeTypedSignedOutWaitsForTheSignIn)
{
    Join(QStringLiteral("demo_room"));
    ASSERT_TRUE(Steps(20));
    EXPECT_EQ(m_main->GetPendingJoinCode(), QStringLiteral("demo_room"));
    EXPECT_TRUE(CodeJoins().isEmpty());
    EXPECT_FALSE(BackendRequests().contains(QStringLiteral("users/login")));

    SignIn();
    ASSERT_TRUE(Wait([&] { return CodeJoins().size() == 2; })) << BackendRequests().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(CodeJoins(), (QStringList{QStringLiteral("demo_room"), QStringLiteral("demo_room")}));
    const QStringList requests = BackendRequests();
    EXPECT_LT(requests.indexOf(QStringLiteral("users/login")), requests.indexOf(QStringLiteral("rooms/sessioncodejoin")));
}

TEST_F(VantrelDemoJoin, ASecondCodeWaitsUntilTheRunningJoinEnds)
{
    SignIn();
    // The first join's code join is held by the back end. Its wait turns the event loop, so
    // this test's checks run inside it, on a timer of the test: it queues the second code
    // once the request is held, looks twenty of its periods later and releases the request.
    ASSERT_TRUE(m_world.Backend().Script(QStringLiteral("rooms/sessioncodejoin"), C_TBackendPeer::Steps({{{"stall", true}}})));
    TestSupport::TraceClear();
    int stage = 0;
    int periods = 0;
    int secondAt = 0;
    QStringList joinsWhileHeld;
    int connectorsWhileHeld = -1;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        ++periods;
        if (stage == 0 && m_world.Backend().Stalled() == 1) {
            Join(QStringLiteral("demo_room"));
            secondAt = periods;
            stage = 1;
        } else if (stage == 1 && periods >= secondAt + 20) {
            joinsWhileHeld = CodeJoins();
            connectorsWhileHeld = TestSupport::TraceCount(QStringLiteral("C_TRoomConnector::CreateFromCode(demo_room)"));
            stage = 2;
            m_world.Backend().Release();
        }
    });
    driver.start(20);
    Join(QStringLiteral("nosuch"));
    ASSERT_TRUE(Wait([&] { return stage == 2 && CodeJoins().size() == 3; }))
        << "stage " << stage << ": " << BackendRequests().join(QStringLiteral(", ")).toStdString();
    driver.stop();
    EXPECT_EQ(joinsWhileHeld, QStringList{QStringLiteral("nosuch")});
    EXPECT_EQ(connectorsWhileHeld, 0);

    // Released, the first join is refused; the second one follows on a later step.
    EXPECT_EQ(CodeJoins(), (QStringList{QStringLiteral("nosuch"), QStringLiteral("demo_room"), QStringLiteral("demo_room")}));
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRoomConnector::CreateFromCode(demo_room)")), 1);
    EXPECT_TRUE(JoinMessages().contains(Msg(TGuiMessage::CORE_JOIN_RESULT, TJoinResult::NOT_OPEN)));
}
