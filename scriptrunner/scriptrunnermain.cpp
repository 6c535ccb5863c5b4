#include "scriptrunner/scriptrunnermain.h"

#include <cstdio>

int scriptRunnerMain(int, char **)
{
    std::fputs("Tervane: the utility Quillex is not built yet\n", stderr);
    return 1;
}
