#include "c_tlogfile.h"
#include "tlog.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

// For now the program opens its log, writes its start lines and ends; the controller
// takes over this entry when it exists.
int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Qellan"));
    QApplication::setApplicationName(QStringLiteral("Qellan"));
    QApplication app(argc, argv);

    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/");
    QDir().mkpath(userData + QStringLiteral("Log/sendlog"));
    C_TLogFile* log = C_TLogFile::GetInstance();
    if (log) log->Open(userData + QStringLiteral("Log/"));
    TLOG1(QStringLiteral("main() > Qellan start"));
    TLOG1(QStringLiteral("main() > user data folder ") + userData);
    TLOG1(QStringLiteral("main() > Qellan end"));
    C_TLogFile::DeleteInstance();
    return 0;
}
