#include "c_tcalltrace.h"

#include <QApplication>

// The picker's dialog comes with its own work; for now it only starts and ends cleanly.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TSTANDIN(QStringLiteral("FilePicker::main"));
    return 0;
}
