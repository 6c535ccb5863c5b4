#ifndef MERKONCNVMAIN_H
#define MERKONCNVMAIN_H

// The archive converter's entry (utility "Merkoncnv"): with a folder among
// its arguments it converts that folder on the console, without arguments it
// shows the converter window.
int merkoncnvMain(int argc, char **argv);

// The console conversion: argv[1] is the folder, then "-ih" (text for
// reading, header repeated) and "-fs" (spreadsheet text) in any order. It
// exports the five whole days before today. 0 when the conversion worked.
int runConsoleConversion(int argc, char **argv);

#endif
