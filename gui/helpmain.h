#ifndef HELPMAIN_H
#define HELPMAIN_H

// Prints the list of utilities.
int helpMain(int argc, char **argv);
// Does nothing and succeeds.
int stubMain(int argc, char **argv);

#endif
