#ifndef TEXTEXPORTCONSOLEMAIN_H
#define TEXTEXPORTCONSOLEMAIN_H

// The text export on the console, a program of its own ("ZEVuza_za_rod"):
// the history database "history.sqlite" of an archive folder, everything
// recorded up to now, written as one text file in that folder. Arguments
// after the program's name: "-h" repeats the header every 20 rows, "-s"
// writes the fixed-width form instead of spreadsheet text, the first other
// argument is the folder (an empty one counts as none). Runs in the calling
// thread on its default database connection. Without arguments it prints its
// usage and returns 0; otherwise 0 when the file was written, 1 when it was
// not.
int textExportConsoleMain(int argc, char **argv);

#endif
