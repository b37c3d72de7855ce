#include "c_tclock.h"
#include "c_tconffile.h"
#include "c_tinstancechannel.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "vantrel.h"
#include "c_tnativeevent.h"
#include "c_tpathmanager.h"
#include "c_tsignalrelay.h"
#include "s_tcommandline.h"
#include "tconfoptions.h"
#include "tfileutils.h"
#include "tguiscale.h"
#include "tlog.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSplashScreen>

namespace {
constexpr int kInstanceProbeMs = 1000;

// The program's own folder, known before the application object exists.
QString ProgramFolder(const char* argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString path = self.isEmpty() ? QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath() : self;
    return QFileInfo(path).absolutePath();
}

// The machine-wide folder becomes the user data folder when its configuration asks for it.
void ApplyCommonFolderChoice()
{
    const QString common = GetCommonDataLocation() + QStringLiteral("Qellan/");
    CreatePath(common);
    const QString file = common + QStringLiteral("nolu.common.conf");
    if (!QFileInfo::exists(file)) return;
    C_TConfFile conf;
    conf.SetPath(file);
    conf.SetKeepTorn(false);  // the controller's own load reports it
    if (!conf.Load()) return;
    const QString useCommon = MakeConfKey(TConfOption::USE_COMMON_CONF);
    if (conf.Contains(useCommon) && conf.Value(useCommon) == QLatin1String("1"))
        C_TPathManager::SetUserFolderOverride(common);
}

QSplashScreen* BuildSplash()
{
    // The Default theme stays registered from its install: its picture is there already.
    auto* splash = new QSplashScreen(QPixmap(QStringLiteral(":/Vantrel/Themes/Default/Background/splash.png")));
    auto* layout = new QHBoxLayout(splash);
    layout->setContentsMargins(0, 0, 50, 12);
    auto* label = new QLabel(
        QStringLiteral("%1.%2.%3\n").arg(TVersion::kMajor).arg(TVersion::kMinor).arg(TVersion::kPatch), splash);
    label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 255));
    label->setPalette(palette);
    layout->addWidget(label);
    return splash;
}

bool HandOver(C_TInstanceChannel& channel, const S_TCommandLine& args, const QString& filePath)
{
    return channel.SendHandOver(C_TInstanceChannel::BuildHandOver(args.link, args.code, args.privatePackage,
                                                                  args.authToken, filePath));
}
}

int main(int argc, char* argv[])
{
    for (const QString& path : GetProgramLibraryPaths(ProgramFolder(argv[0]))) QCoreApplication::addLibraryPath(path);

    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i) arguments << QByteArray(argv[i]);
    const S_TCommandLine args = S_TCommandLine::Parse(arguments);

    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // The real arguments never reach Qt.
    static char emptyArgument[] = "";
    static char* qtArguments[] = {emptyArgument, nullptr};
    int qtArgumentCount = 1;
    QApplication::setOrganizationName(QStringLiteral("Qellan"));
    QApplication::setApplicationName(QStringLiteral("Qellan"));
    // Qt reads the scale factor when the application object is made.
    const bool guiScaleApplied = ApplyStoredGuiScale();
    auto* app = new QApplication(qtArgumentCount, qtArguments);

    ApplyCommonFolderChoice();

    C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), QStringLiteral(":/Vantrel/Main/version.info"), false);
    C_TMain::InstallPackages();
    C_TMain::InstallThemes();
    C_TMain::InstallLanguages();

    QApplication::setQuitOnLastWindowClosed(false);

    QSplashScreen* splash = BuildSplash();
    if (args.restart)
        C_TClock::SleepMs(1000);
    else if (!args.hide)
        splash->show();

    // Another instance answering on the socket means this start only hands over. Its log
    // must then leave the running instance's files alone, so the test comes before the
    // controller, whose path manager opens the log.
    C_TInstanceChannel channel;
    const bool another = !args.restart && channel.ConnectToRunning(kInstanceProbeMs);
    if (another) C_TLogFile::SetAppendWithoutRotation(true);

    C_TMain* controller = C_TMain::Create();
    QString filePath = args.filePath;
    filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    controller->SetArgsSaveToLoad(filePath);

    if (!args.restart) {
        bool handOver = another;
        if (!handOver && !channel.Listen()) {
            // An instance that started at the same moment won the socket: hand over to it.
            handOver = channel.ConnectToRunning(kInstanceProbeMs);
        }
        if (handOver) {
            // The user sees no window of this start: the log says where the command line went.
            const bool sent = HandOver(channel, args, filePath);
            if (sent)
                TLOG1(QStringLiteral("main() > the command line went to the running instance"));
            else
                TLOG_ERROR(QStringLiteral("main() > the running instance did not take the command line"));
            C_TLogFile::DeleteInstance();
            delete splash;
            delete app;
            return sent ? 0 : 1;
        }
    } else {
        channel.Listen();
    }

    controller->Init();
    controller->InstallCrashWriter();
    controller->LogUI(QString());

    auto* gui = new Vantrel();
    C_TNativeEvent nativeEvent(gui);

    controller->AttachGUI(gui, splash, !args.hide, args.maximize, !args.restart);
    controller->SetupMainWindow(gui->GetMainWindow());

    controller->SetLinkToJoin(args.link, QString());
    controller->SetPendingJoinCode(args.code);
    controller->SetPrivatePackage(args.privatePackage);
    controller->SetAuthToken(args.authToken);

    app->installNativeEventFilter(&nativeEvent);
    channel.SetHandOverReceived([&nativeEvent](quint32 number, const QString& text) { nativeEvent.Handle(number, text); });
    channel.SetDelivering(true);
    C_TSignalRelay::Install([&nativeEvent](unsigned number) { nativeEvent.Handle(number, QString()); });
    // The restart's new process must find the socket free, and read "GuiScale" afresh.
    C_TMain::SetBeforeRestartHook([&channel, guiScaleApplied] {
        channel.Close();
        RemoveAppliedGuiScale(guiScaleApplied);
    });

    const int result = QApplication::exec();

    C_TMain::SetBeforeRestartHook(nullptr);
    C_TSignalRelay::Uninstall();
    channel.Close();
    app->removeNativeEventFilter(&nativeEvent);
    delete gui;
    delete splash;
    delete app;
    return result;
}
