#ifndef HISTORYGRAPHMAIN_H
#define HISTORYGRAPHMAIN_H

// The history viewer's entry (utility "ZEVeRuvo").
int historyGraphMain(int argc, char **argv);

#endif
