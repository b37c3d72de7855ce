#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QApplication>

// For now the program opens its log, writes its start lines and ends; the controller
// takes over this entry when it exists.
int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Qellan"));
    QApplication::setApplicationName(QStringLiteral("Qellan"));
    QApplication app(argc, argv);

    C_TMain::Create();
    C_TPathManager* paths = C_TPathManager::Create();
    paths->Init();  // rotates the log files and opens a new Log-0.txt

    TLOG1(QStringLiteral("main() > Qellan 1.6.8.5679 start, protocol 5.2"));
    TLOG1(QStringLiteral("main() > ") + GetOSName() + QStringLiteral(" / ") + GetCPUName());
    TLOG1(QStringLiteral("main() > ") + GetMemoryInfo());
    TLOG1(QStringLiteral("main() > user data folder ") + paths->GetUserDataFolder());
    TLOG1(QStringLiteral("main() > Qellan end"));
    LogInstanceCounters();
    C_TLogFile::DeleteInstance();
    return 0;
}
