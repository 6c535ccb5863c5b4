#ifndef MERKONCNVCONSOLE_H
#define MERKONCNVCONSOLE_H

// The console conversion: argv[1] is the folder, then "-ih" (text for
// reading, header repeated) and "-fs" (spreadsheet text) in any order. It
// exports the five whole days before today. 0 when the conversion worked; 1
// when it failed or the folder is an empty name.
int runConsoleConversion(int argc, char **argv);

#endif
