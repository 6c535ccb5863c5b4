#ifndef EXCLUSIVELINE_H
#define EXCLUSIVELINE_H

#include <string>

// Claiming an opened serial line for this process alone, for every opener of
// a line (our own port class and lines that a library opened for us).
//
// flock(LOCK_EX|LOCK_NB) stops every other program that claims the line the
// same way, root included; TIOCEXCL stops later opens by programs that do
// not, except root's. Together they give what an exclusive open means on
// Windows. Returns 0, or the errno of the refusal (EBUSY when another
// program holds the line).
int lockLineExclusive(int fd);
// Lets the line go again before its descriptor closes; the next opener would
// otherwise meet TIOCEXCL, which outlives this descriptor on some drivers.
void unlockLine(int fd);

// The text for a failed open or claim of a line: "cannot open <path>: ...",
// with the usual reasons (no such port, permission, busy) said plainly.
std::string serialOpenErrorText(const std::string &path, int err);

#endif
