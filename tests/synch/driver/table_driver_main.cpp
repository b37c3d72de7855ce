// The table driver: one headless table client driven by line commands (c_ttabledriver.h).
//
//   table_driver --ports 0:<port>,1:<port>,2:<port>,4:<port> --token <text> [--home <folder>]
//                [--key <hex>] [--permanent <room folder>]
//
// --key: the session's AES key, as a join hands it over, for a room server that has one.
// --permanent: the cache folder is "<cache folder>Permanents/<room folder>/", as a permanent
// room's session set-up makes it, instead of "Sessions/driver/", which every start empties:
// a driver started again with the same HOME finds what it cached.
//
// Without --home the program makes a temporary HOME of its own, so that two drivers never
// share settings, logs or caches. The test script bundles are read from QELLAN_BINARY_DIR.
#include "c_tquiettrace.h"
#include "c_ttabledriver.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void TableDriverUseHome(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home + QStringLiteral("/Documents")).toUtf8());
    qputenv("XDG_PICTURES_DIR", (home + QStringLiteral("/Pictures")).toUtf8());
    qputenv("QELLAN_COMMON_APPDATA", (home + QStringLiteral("/common")).toUtf8());
    for (const char* sub : {"/Documents", "/Pictures", "/common"}) QDir().mkpath(home + QLatin1String(sub));
}

}  // namespace

int main(int argc, char** argv)
{
    QString ports, token, home, key, permanent;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (name == QLatin1String("--ports")) ports = value;
        else if (name == QLatin1String("--token")) token = value;
        else if (name == QLatin1String("--home")) home = value;
        else if (name == QLatin1String("--key")) key = value;
        else if (name == QLatin1String("--permanent")) permanent = value;
        else {
            std::fprintf(stderr, "table driver: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (ports.isEmpty() || token.isEmpty()) {
        std::fprintf(stderr, "usage: table_driver --ports 0:<port>,1:<port>,2:<port>,4:<port> --token <text> [--home <folder>]\n");
        return 2;
    }
    std::unique_ptr<QTemporaryDir> ownHome;
    if (home.isEmpty()) {
        ownHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qellan-driver-XXXXXX"));
        if (!ownHome->isValid()) return 2;
        home = ownHome->path();
    }
    TableDriverUseHome(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef QELLAN_DRIVER_BINARY_DIR
    if (qEnvironmentVariableIsEmpty("QELLAN_BINARY_DIR")) qputenv("QELLAN_BINARY_DIR", QELLAN_DRIVER_BINARY_DIR);
#endif

    QApplication::setOrganizationName(QStringLiteral("Qellan"));
    QApplication::setApplicationName(QStringLiteral("Qellan"));
    QApplication app(argc, argv);
    // The event manager keeps the events that "posted" and "dispatched" read only under a hook.
    C_TQuietTrace trace;
    C_TTableDriver driver;
    if (!driver.Start(ports.split(QLatin1Char(','), Qt::SkipEmptyParts), token, key.toLatin1(), permanent)) return 1;
    return app.exec();
}
