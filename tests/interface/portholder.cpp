// Holds a serial port open the way Brovant does (lock file and exclusive open) until standard
// input closes, so a test can meet a port that another program is using.
#include <QCoreApplication>
#include <cstdio>
#include "serialport.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    SerialPortPtr port = OpenSerialDevice(QString::fromLocal8Bit(argv[1]));
    std::puts(port ? "held" : "failed");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return port ? 0 : 1;
}
