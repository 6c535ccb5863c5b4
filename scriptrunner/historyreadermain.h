#ifndef HISTORYREADERMAIN_H
#define HISTORYREADERMAIN_H

// The history download utility's entry (utility "DAviduv").
int historyReaderMain(int argc, char **argv);

#endif
