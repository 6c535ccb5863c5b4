#ifndef MERKONCNVMAIN_H
#define MERKONCNVMAIN_H

// The archive converter's entry (utility "Merkoncnv"): with a folder among
// its arguments it converts that folder on the console, without arguments it
// shows the converter window.
int merkoncnvMain(int argc, char **argv);

#endif
