#ifndef LASTERROR_H
#define LASTERROR_H

// The line layer reports the reason of a failure as a Windows-style last-error
// code, kept per thread, because the error-text file "COMERRORS.txt" that
// users keep next to the programs is written in those codes. errno values are
// mapped onto the codes that mean the same thing there.
namespace lasterror {

enum Code {
    Success = 0,
    InvalidFunction = 1, // not a serial port
    FileNotFound = 2,    // no such port
    AccessDenied = 5,    // permission denied, or the port is busy
    InvalidHandle = 6,   // the port is not open
    GenFailure = 31,     // a failure that carries no better code
    InvalidParameter = 87,
    FilenameTooLong = 206,
    OperationAborted = 995, // the line was closed while waiting
    IoDevice = 1117,
    DeviceRemoved = 1617, // the port went away (an adapter pulled out)
    // The layer's own codes (written fffffffe, fffffffd in the file).
    Timeout = -2,
    Overflow = -3 // received bytes were lost: nobody read them in time
};

void set(int code);
int get();
// The code for an errno value; never 0, so a failure always stays one.
int fromErrno(int err);
// The built-in text of a code of the enumeration above, in the form of a
// line of the error-text file (a blank, the text, a line end); null for
// any other code. Used where the file is missing or lacks the code.
const char *text(int code);

} // namespace lasterror

#endif
