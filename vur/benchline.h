#ifndef BENCHLINE_H
#define BENCHLINE_H

#include <QString>

#include <string>

struct _modbus;

// The line a run talks on: port name as the user gives it ("COM3" or a
// device path), baud rate, parity letter 'N', 'E' or 'O', data and stop bits,
// and the Modbus slave address.
struct LineSettings
{
    QString port;
    int baudRate = 0;
    char parity = 0;
    int dataBits = 8;
    int stopBits = 1;
    int slave = 1;

    // Bits of one character on the line: start, data, parity, stop.
    int characterBits() const;
};

// Opens the line through libmodbus as an RTU master with the given response
// time-out and slave address, claims it for this process alone and sets its
// baud rate; path receives the device path the port name stands for. Writes
// the debug line "Errorcode: " with the library's connect result. Null, with
// the reason, when the library refuses the settings or the line cannot be
// opened, claimed or set. In the thread that runs the requests.
_modbus *openBenchLine(const LineSettings &line, int responseTimeoutMs, std::string *path,
                       QString *error);
// Lets the line go and frees the library's context.
void closeBenchLine(_modbus *ctx);
// The library's text for an errno value or one of its own codes.
QString libraryReason(int err);

#endif
