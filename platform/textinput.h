#ifndef TEXTINPUT_H
#define TEXTINPUT_H

#include <cstdio>
#include <string>

struct stat;

// Scripts, text tables and every other outside input (device models,
// templates, settings, plans) are read only from plain files of a sane size:
// a device (/dev/zero), a FIFO or a file of gigabytes, perhaps behind a link
// with an innocent name, would hold the program for ever or fill its memory.
constexpr long long maxTextInputBytes = 16LL * 1024 * 1024;

// The reason an input larger than maxBytes is refused ("larger than 16 MiB").
std::string inputTooLarge(long long maxBytes);
std::string textInputTooLarge();
// Why a file with this status may not be read as an input of at most
// maxBytes; empty when it may.
std::string inputRefusal(const struct stat &info, long long maxBytes);
std::string textInputRefusal(const struct stat &info);

// Opens an input of at most maxBytes for reading: a descriptor, or -1 with
// the reason in *why when it cannot be opened or is refused. Never waits, not
// even for the writer of a FIFO.
int openBoundedInput(const char *path, long long maxBytes, std::string *why);

// Opens a script or a text table for reading in binary mode; nullptr, with
// the reason in *why, when it cannot be opened or is refused.
FILE *openTextInput(const char *path, std::string *why);

#endif
