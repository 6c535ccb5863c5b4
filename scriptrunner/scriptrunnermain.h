#ifndef SCRIPTRUNNERMAIN_H
#define SCRIPTRUNNERMAIN_H

// The script runner's entry (utility "Quillex").
int scriptRunnerMain(int argc, char **argv);

#endif
