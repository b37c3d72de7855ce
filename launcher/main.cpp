#include "c_tcalltrace.h"

#include <QCoreApplication>

// The launcher's behaviour comes with its own work; for now it only starts and ends cleanly.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TSTANDIN(QStringLiteral("Launcher::main"));
    return 0;
}
