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

// What a parse has to tell about words it could not use, as the users of
// the line layer print it: the messages for standard error (a missing value,
// an unknown parity) and then the one for standard output (the unknown key
// that ended a strict parse).
struct OptionNotes
{
    std::string err;
    std::string out;
};

// Parses a port option string ("-p com3 -b 115200 -s 8 -t n -r n") over
// settings: blank-separated words, each key taking the next word as its
// value; a missing value gets its message in notes->err. The strict form
// (the interpreter's) accepts "-ld" alone and ends at the first unknown word
// with "unknoun key %c" in notes->out; the lenient form (the history
// download's) skips unknown words and "-ld" silently. Returns 1 when every
// word was understood, 0 otherwise.
enum class OptionMode { Strict, Lenient };
int parseComOptions(const char *options, ComSettings &settings, OptionMode mode,
                    OptionNotes *notes);

#endif
