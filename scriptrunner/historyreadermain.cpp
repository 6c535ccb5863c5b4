#include "scriptrunner/historyreadermain.h"

#include <cstdio>

int historyReaderMain(int, char **)
{
    std::fputs("Tervane: the utility DAviduv is not built yet\n", stderr);
    return 1;
}
