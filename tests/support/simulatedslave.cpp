// A Modbus RTU slave on a pseudo-terminal, to try the communication window
// without a device:
//
//     simulatedslave [ADDRESS]        (default 1)
//
// prints the port to give the program (TERVANE_COM_PORTS=PORT) and answers
// until it is stopped. Its registers are those of the telemetry system that
// the start-up model (valtor_dlv2) describes; the pressure, the motor
// temperature and the phase currents move every second, and every other
// register keeps what was written to it.
#include "tests/support/dlv2slave.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Input registers that move, with the value each starts from.
const struct
{
    quint16 address;
    quint16 base;
} measurements[] = {{0x0000, 2534}, {0x0001, 853}, {0x0008, 423}, {0x0009, 419}, {0x000a, 431}};

} // namespace

int main(int argc, char **argv)
{
    const long address = argc > 1 ? std::strtol(argv[1], nullptr, 0) : 1;
    if (address < 1 || address > 247) {
        std::fputs("usage: simulatedslave [ADDRESS from 1 to 247]\n", stderr);
        return 2;
    }
    SimulatedModbusSlave slave{quint8(address)};
    loadDlv2Registers(slave);
    if (!slave.start()) {
        std::fputs("simulatedslave: cannot open a pseudo-terminal\n", stderr);
        return 1;
    }
    std::printf("Modbus slave %ld on %s\n", address, qPrintable(slave.portPath()));
    std::printf("Try: TERVANE_COM_PORTS=%s build/bin/Tervane\n", qPrintable(slave.portPath()));
    std::fflush(stdout);
    for (int tick = 0;; ++tick) {
        for (const auto &m : measurements)
            slave.setInputRegister(m.address, quint16(m.base + tick % 20));
        // The slave logs every frame; a long run keeps none.
        slave.clearLog();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
