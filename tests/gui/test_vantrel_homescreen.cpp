// The home screen of the shipped home package "Main" (build/nlolk.dat), on the real window
// started as the program starts it (its start timer starts the core, its update timer runs
// the steps) against the fake back end, whose world holds two rooms: "Alpha" with a logo and a
// meeting code, "Beta" with neither. The package places the login, join and account panels
// through the script GUI classes and draws the room list on its table.
#include "../olk/c_tpackagescript.h"
#include "c_tbackendpeer.h"
#include "c_tcreateaccountpanel.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginmanager.h"
#include "c_tloginpanel.h"
#include "c_trenderer2dqtsoft.h"
#include "c_tsharedbackendpeer.h"
#include "i_tpackagemanager.h"
#include "tevent.h"
#include "testsupport.h"
#include "tscriptbundles.h"
#include "tscripteventtypes.h"
#include "tvantrelworld.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace HomeScreenCheck {
// A start, a sign-in or a join on a loaded machine; never a timing assertion.
constexpr int kFlowMs = 60000;
const QColor kLogo(20, 160, 90);
constexpr int kLogoBlock = 16;
constexpr int kTolerance = 8;

class VantrelHome : public VantrelWorld
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    void SetUp() override
    {
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        // Ann's own contact room stays empty: the home has no contact server to reach.
        QJsonArray accounts = m_peer.Control("GET", QStringLiteral("/world")).value(QStringLiteral("accounts")).toArray();
        ASSERT_FALSE(accounts.isEmpty());
        QJsonObject ann = accounts[0].toObject();
        ann.insert(QStringLiteral("contact_room"), QString());
        accounts[0] = ann;
        ASSERT_TRUE(m_peer.SetWorld({{QStringLiteral("rooms"), Rooms()}, {QStringLiteral("accounts"), accounts}}));
        ASSERT_TRUE(TestSupport::InstallShippedScriptBundle());
        VantrelWorld::SetUp();
        if (HasFatalFailure()) return;
        QObject::connect(&m_probe->UpdateTimer(), &QTimer::timeout, [this] { ++m_ticks; });
        m_window->resize(1024, 640);
        m_window->show();
        // The window's start timer starts the core, then its update timer runs the steps.
        ASSERT_TRUE(Wait([&] { return m_ticks > 0; })) << "the window never ran a step";
        ASSERT_TRUE(WaitForLine("HOME > login panel"));
    }
    void TearDown() override
    {
        VantrelWorld::TearDown();
        C_TBackendPeer::RestoreDeployment();
    }

    static QJsonArray Rooms()
    {
        const QJsonObject rights{{QStringLiteral("enterer"), QStringLiteral("1")}};
        QJsonObject alpha{{QStringLiteral("id"), QStringLiteral("42")},
                          {QStringLiteral("name"), QStringLiteral("Alpha")},
                          {QStringLiteral("kind"), QStringLiteral("0")},
                          {QStringLiteral("password"), QString()},
                          {QStringLiteral("meeting_code"), QStringLiteral("alpha")},
                          {QStringLiteral("rights"), rights},
                          {QStringLiteral("users"), QJsonArray()},
                          {QStringLiteral("owner_id"), QStringLiteral("u1")}};
        alpha.insert(QStringLiteral("logo"), QJsonObject{{QStringLiteral("png"), QJsonArray{20, 160, 90}}});
        QJsonObject beta = alpha;
        beta.remove(QStringLiteral("logo"));
        beta.remove(QStringLiteral("meeting_code"));
        beta.insert(QStringLiteral("id"), QStringLiteral("43"));
        beta.insert(QStringLiteral("name"), QStringLiteral("Beta"));
        return QJsonArray{alpha, beta};
    }

    bool Wait(const std::function<bool()>& condition, int timeoutMs = kFlowMs)
    {
        return C_TBackendPeer::WaitUntil(condition, timeoutMs);
    }
    // The log's lines since the last take are kept, so that a wait finds what an earlier
    // wait took too.
    bool WaitForLine(const QString& text)
    {
        return Wait([&] {
            m_lines << TestSupport::TakeLogLines();
            return TestSupport::AnyLineContains(m_lines, QStringLiteral("<SCRIPT> ") + text);
        });
    }
    int CountLines(const QString& text) const
    {
        int n = 0;
        for (const QString& line : m_lines) n += line.contains(QStringLiteral("<SCRIPT> ") + text) ? 1 : 0;
        return n;
    }
    void Post(int type, int value = 0, bool flag = false)
    {
        TEvent event(type);
        event.m_value = value;
        event.m_flag = flag;
        m_main->GetEventManager()->PostEvent(event);
    }
    void SignIn()
    {
        const auto field = [](const QString& text) {
            const QByteArray utf8 = text.toUtf8();
            return QByteArray(1, char(utf8.size() & 0xFF)) + char((utf8.size() >> 8) & 0xFF) + utf8;
        };
        const quint16 login = TGuiCommand::GUI_LOGIN;
        m_main->QueueGUICommand(QByteArray(1, char(login & 0xFF)) + char(login >> 8) + field(QStringLiteral("ann@example.test"))
                                + field(QStringLiteral("Secret12")) + char(1));
        ASSERT_TRUE(Wait([] { return C_TLoginManager::GetInstance() && C_TLoginManager::GetInstance()->IsLoggedIn(); }));
        ASSERT_TRUE(WaitForLine("HOME > room list (2)"));
    }
    static bool Shown(const QWidget* w) { return !w->isHidden(); }
    // The panel's centre at its parent's, give or take the panel base's one pixel.
    static bool Centred(const QWidget* w)
    {
        const QPoint offset = w->geometry().center() - w->parentWidget()->rect().center();
        return qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2;
    }
    // What the screen holds of the window.
    QImage Grab() const
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(m_window->winId()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    // Whether the picture holds a 16 x 16 block of the colour inside its left third.
    static bool HasBlockInLeftThird(const QImage& image, const QColor& colour)
    {
        const auto near = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return qAbs(c.red() - colour.red()) <= kTolerance && qAbs(c.green() - colour.green()) <= kTolerance
                && qAbs(c.blue() - colour.blue()) <= kTolerance;
        };
        const int width = image.width() / 3;
        QVector<int> heights(width, 0);
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < width; ++x) {
                heights[x] = near(x, y) ? heights[x] + 1 : 0;
                run = heights[x] >= kLogoBlock ? run + 1 : 0;
                if (run >= kLogoBlock) return true;
            }
        }
        return false;
    }
    // The renderer widget's point under the centre of the shown entry's name (1-based).
    static QPoint NameCentre(int entry)
    {
        const QString at = PackageScript::Eval(QStringLiteral("(function() local n = HOME.shown[%1].name "
                                                              "local x, y = TSceneToScreen(HOME_SCENE, n:GetX(), n:GetY()) "
                                                              "return x .. ' ' .. y end)()")
                                                   .arg(entry)
                                                   .toUtf8());
        const QStringList xy = at.split(QLatin1Char(' '));
        return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1, -1);
    }

    C_TBackendPeer& m_peer = C_TSharedBackendPeer::Peer();
    QStringList m_lines;
    int m_ticks = 0;
};

TEST_F(VantrelHome, SignedOutTheLoginPanelShowsCentredAndEvent73TheAccountPanel)
{
    QWidget* login = Admin().GetLoginPanel();
    QWidget* join = Admin().GetJoinPanel();
    QWidget* account = Admin().GetCreateAccountPanel();
    EXPECT_TRUE(Shown(login));
    EXPECT_TRUE(Centred(login)) << login->geometry().x() << "," << login->geometry().y();
    EXPECT_FALSE(Shown(join));
    EXPECT_FALSE(Shown(account));
    EXPECT_EQ(PackageScript::Eval("HOME.listShown"), "false");
    // The package's lines only: the window writes none of its own.
    for (const QString& line : m_lines) EXPECT_FALSE(line.contains(QStringLiteral("UI HOME"))) << line.toStdString();

    Post(TScriptEvent::ShowCreateAccount, 0, true);
    ASSERT_TRUE(WaitForLine("HOME > account panel"));
    EXPECT_TRUE(Shown(account));
    EXPECT_TRUE(Centred(account));
    EXPECT_FALSE(Shown(login));

    // Status 2 and 3 are signed out too; 4 changes nothing.
    Post(TScriptEvent::OnLoginStatusChanged, 4);
    Post(TScriptEvent::OnLoginStatusChanged, 3);
    ASSERT_TRUE(Wait([&] { return Shown(login); }));
    EXPECT_FALSE(Shown(account));
}

TEST_F(VantrelHome, SignedInTheJoinPanelHasTheFocusAndTheRoomsAreListedAtTheLeft)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_TRUE(WaitForLine("HOME > join panel"));
    C_TJoinPanel* join = m_window->GetJoinPanel();
    EXPECT_TRUE(Shown(join));
    EXPECT_TRUE(Centred(join));
    EXPECT_FALSE(Shown(Admin().GetLoginPanel()));
    EXPECT_FALSE(Shown(Admin().GetCreateAccountPanel()));
    EXPECT_EQ(m_window->focusWidget(), join->GetCodeEdit());

    // One entry per room in the list's order; the room without a logo has no picture.
    EXPECT_EQ(PackageScript::Eval("#HOME.shown"), "2");
    EXPECT_EQ(PackageScript::Eval("HOME.shown[1].name:GetText()"), "Alpha");
    EXPECT_EQ(PackageScript::Eval("HOME.shown[2].name:GetText()"), "Beta");
    EXPECT_EQ(PackageScript::Eval("HOME.shown[1].logo ~= nil"), "true");
    EXPECT_EQ(PackageScript::Eval("HOME.shown[2].logo == nil"), "true");
    // The logo drawn in its colour, left of the centred join panel.
    QImage shot;
    EXPECT_TRUE(Wait([&] {
        shot = Grab();
        return HasBlockInLeftThird(shot, kLogo);
    })) << "no logo block in the window's left third";
    const QPoint name = NameCentre(2);
    C_TRenderer2DQtSoft* renderer = C_TRenderer2DQtSoft::GetInstance();
    ASSERT_NE(renderer, nullptr);
    const QPoint inWindow = renderer->mapTo(m_window.get(), name);
    EXPECT_LT(inWindow.x(), join->geometry().left()) << "the list reaches under the join panel";

    // A click on the second entry, which has no meeting code, joins by the room.
    QTest::mouseClick(renderer, Qt::LeftButton, Qt::NoModifier, name);
    const auto joinedBeta = [&] {
        for (const QJsonObject& r : m_peer.Requests(QStringLiteral("rooms/join"), QStringLiteral("POST")))
            if (r.value(QStringLiteral("json")).toObject().value(QStringLiteral("room_id")).toString() == QLatin1String("43"))
                return true;
        return false;
    };
    EXPECT_TRUE(Wait(joinedBeta)) << NameCentre(2).x() << "," << NameCentre(2).y();
}

TEST_F(VantrelHome, HideAllHidesTheEntriesAndMainLoadedAgainShowsTheSignedInHome)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    const QByteArray anyShown = "(function() for _, e in pairs(HOME.entries) do "
                                "if e.name:GetVisible() or (e.logo and e.logo:GetVisible()) then return 'shown' end "
                                "end return 'hidden' end)()";
    ASSERT_TRUE(Wait([&] { return PackageScript::Eval(anyShown) == QLatin1String("shown"); }));
    Post(TScriptEvent::HideAll);
    EXPECT_TRUE(Wait([&] { return PackageScript::Eval(anyShown) == QLatin1String("hidden"); }));

    // After a table the controller loads "Main" again: it shows the home of the signed-in user.
    const int joins = CountLines(QStringLiteral("HOME > join panel"));
    m_window->GetJoinPanel()->SetVisible(false);
    I_TPackageManager::Get()->StopPackage();
    m_main->LoadMainPackage();
    m_lines << TestSupport::TakeLogLines();
    EXPECT_EQ(CountLines(QStringLiteral("HOME > join panel")), joins + 1);
    EXPECT_EQ(CountLines(QStringLiteral("HOME > room list (2)")), 2);
    EXPECT_TRUE(Shown(m_window->GetJoinPanel()));
    EXPECT_FALSE(Shown(Admin().GetLoginPanel()));
    EXPECT_TRUE(Wait([&] { return PackageScript::Eval(anyShown) == QLatin1String("shown"); }));
}
}  // namespace HomeScreenCheck
