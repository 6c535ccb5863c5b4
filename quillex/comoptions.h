#ifndef COMOPTIONS_H
#define COMOPTIONS_H

#include <string>

// The settings a port option string changes. They keep their values from one
// open to the next: a string changes only what it names.
struct ComSettings
{
    std::string portName = "com2";
    long baudRate = 57600;
    unsigned char parity = 0; // only "none" can be set
    int rtsControl = 0;       // 0 off, 2 handshake
    int byteSize = 8;
};

// Device paths are longer than Windows port names; a longer name is refused
// when the port is opened, never cut short into the name of another device.
const size_t maxPortNameLength = 255;

// Parses a port option string ("-p com3 -b 115200 -s 8 -t n -r n") over
// settings: blank-separated words, each key taking the next word as its
// value; a missing value prints its message on standard error. The strict
// form (the interpreter's) accepts "-ld" alone and ends at the first unknown
// word with "unknoun key %c" on standard output; the lenient form (the
// history download's) skips unknown words and "-ld" silently. Returns 1 when
// every word was understood, 0 otherwise.
enum class OptionMode { Strict, Lenient };
int parseComOptions(const char *options, ComSettings &settings, OptionMode mode);

#endif
