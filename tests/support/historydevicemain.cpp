// A device that keeps history files, on a pseudo-terminal, to try the history
// download without one:
//
//     historydevice FOLDER [BAUD]        (default 57600)
//
// serves every file of FOLDER as the device's history files over Modbus
// function 20, slave 15, and prints the port to give the download. The
// device lists and opens a name by its first 10 bytes, as its listing
// records hold them; a folder with two names alike in those is refused. It
// answers until it is stopped.
#include "tests/support/historydevice.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const long baud = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 57600;
    if (argc < 2 || baud <= 0) {
        std::fputs("usage: historydevice FOLDER [BAUD]\n", stderr);
        return 2;
    }
    HistoryDevice device{int(baud)};
    QString why;
    if (!device.serveFolder(QString::fromLocal8Bit(argv[1]), &why)) {
        std::fprintf(stderr, "historydevice: %s\n", qPrintable(why));
        return 1;
    }
    if (!device.start()) {
        std::fputs("historydevice: cannot open a pseudo-terminal\n", stderr);
        return 1;
    }
    std::printf("History device (slave 15, %ld baud) on %s\n", baud,
                qPrintable(device.portPath()));
    std::printf("Try: mkdir -p HISTORY && build/bin/Tervane DAviduv -p %s -b %ld\n",
                qPrintable(device.portPath()), baud);
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(60));
}
