#ifndef SERIALNUMBERLOADERMAIN_H
#define SERIALNUMBERLOADERMAIN_H

// The factory-number dialog's entry (utility "VQSN").
int serialNumberLoaderMain(int argc, char **argv);

#endif
