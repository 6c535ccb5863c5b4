#ifndef BENCHLINE_H
#define BENCHLINE_H

#include <QString>

#include <cstdint>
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
// True when the library's error is an exception answer: the device answered
// the request whole, and nothing more of that answer is to come.
bool isExceptionAnswer(int err);

// Writes value to one holding register (function 06) and takes the answer
// only when it echoes the request whole: the library's own write looks at
// the echo's address alone, so the late echo of an earlier write to the same
// register would pass for this one's. 1 when confirmed; -1 otherwise, with
// errno set as the library sets it (an exception answer: its code) and,
// when an answer came that is not the echo, mismatch saying so.
int writeRegisterEchoed(_modbus *ctx, int slave, int address, uint16_t value,
                        QString *mismatch);

// Reads and throws away what arrives on fd until nothing has come for
// quietMs; returns the number of bytes thrown away. quiet tells whether the
// line did fall silent: it is false when the wait ended because the line
// read end-of-file or failed (gone, or cut by a LineInterrupter, which ends
// the wait at once). fd is the library's descriptor, opened non-blocking.
long dropUntilQuiet(int fd, int quietMs, bool *quiet);

#endif
