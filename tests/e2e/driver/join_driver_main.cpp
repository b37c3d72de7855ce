// The join driver: one client that signs in from its HOME and joins a room, driven by line
// commands (c_tjoindriver.h).
//
//   join_driver "Qellan://?code=<code>" | "Qellan://?link=<link>" | "Qellan://?privatepackage=<key>"
//
// It runs in the HOME, data and runtime folders its parent gives it (the environment), as the
// program does; the program's script-library bundle is taken from QELLAN_BINARY_DIR when the
// HOME has none yet, since the driver does not live beside it.
#include "c_tjoindriver.h"
#include "c_tmain.h"
#include "tfileutils.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: join_driver \"Qellan://?code=<code>\" | \"Qellan://?link=<link>\"\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef QELLAN_DRIVER_BINARY_DIR
    if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR")) qputenv("QELLAN_BINARY_DIR", QELLAN_DRIVER_BINARY_DIR);
#endif
    QApplication::setOrganizationName(QStringLiteral("Qellan"));
    QApplication::setApplicationName(QStringLiteral("Qellan"));
    // The real arguments never reach Qt, as in the program.
    static char emptyArgument[] = "";
    static char* qtArguments[] = {emptyArgument, nullptr};
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, qtArguments);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString installed = GetAppDataLocation() + QStringLiteral("nlolk.dat");
    if (!QFile::exists(installed)) {
        CreatePath(GetAppDataLocation());
        QFile::copy(qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/nlolk.dat"), installed);
    }

    C_TJoinDriver driver;
    if (!driver.Start(QString::fromLocal8Bit(argv[1]))) return 1;
    return QApplication::exec();
}
