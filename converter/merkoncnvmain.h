#ifndef MERKONCNVMAIN_H
#define MERKONCNVMAIN_H

// The archive converter's entry (utility "Merkoncnv").
int merkoncnvMain(int argc, char **argv);

#endif
