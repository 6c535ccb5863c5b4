#ifndef TEXTINPUT_H
#define TEXTINPUT_H

#include <cstdio>
#include <string>

struct stat;

// Scripts and text tables are read only from plain files of a sane size: a
// device (/dev/zero), a FIFO or a file of gigabytes, perhaps behind a link
// with an innocent name, would hold the program for ever or fill its memory.
constexpr long long maxTextInputBytes = 16LL * 1024 * 1024;

// The reason a script or a table larger than maxTextInputBytes is refused.
std::string textInputTooLarge();
// Why a file with this status may not be read as a script or a text table;
// empty when it may.
std::string textInputRefusal(const struct stat &info);

// Opens a script or a text table for reading in binary mode; nullptr, with
// the reason in *why, when it cannot be opened or is refused. Never waits,
// not even for the writer of a FIFO.
FILE *openTextInput(const char *path, std::string *why);

#endif
