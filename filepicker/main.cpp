#include <QApplication>

// The picker's dialog comes with its own work; for now it only starts and ends cleanly.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
