#ifndef SORVATCONSOLEMAIN_H
#define SORVATCONSOLEMAIN_H

// The export into the other control station's daily archive files on the
// console, in the calling thread: argv[1] is the archive folder; the template
// "header.dat" is taken from the working directory. 0 when every sample was
// exported (or no folder was given; an empty name counts as none), 1 when
// the export failed.
int sorvatConsoleMain(int argc, char **argv);

#endif
