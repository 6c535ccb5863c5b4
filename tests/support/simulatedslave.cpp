// A Modbus RTU slave on a pseudo-terminal, to try the communication window
// without a device:
//
//     simulatedslave [ADDRESS]        (default 1)
//
// prints the port to give the program (TERVANE_COM_PORTS=PORT) and answers
// until it is stopped. Registers 0 to 7, holding and input, change every
// second as measurements do; every other register keeps what was written.
#include "tests/support/simulatedmodbusslave.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const long address = argc > 1 ? std::strtol(argv[1], nullptr, 0) : 1;
    if (address < 1 || address > 247) {
        std::fputs("usage: simulatedslave [ADDRESS from 1 to 247]\n", stderr);
        return 2;
    }
    SimulatedModbusSlave slave{quint8(address)};
    if (!slave.start()) {
        std::fputs("simulatedslave: cannot open a pseudo-terminal\n", stderr);
        return 1;
    }
    std::printf("Modbus slave %ld on %s\n", address, qPrintable(slave.portPath()));
    std::printf("Try: TERVANE_COM_PORTS=%s build/bin/Tervane\n", qPrintable(slave.portPath()));
    std::fflush(stdout);
    for (quint16 tick = 0;; ++tick) {
        for (quint16 r = 0; r < 8; ++r) {
            const quint16 value = quint16(100 * (r + 1) + tick % 50);
            slave.setHoldingRegister(r, value);
            slave.setInputRegister(r, value);
        }
        slave.clearLog();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
