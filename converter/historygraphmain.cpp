#include "converter/historygraphmain.h"

#include <cstdio>

int historyGraphMain(int, char **)
{
    std::fputs("Tervane: the utility ZEVeRuvo is not built yet\n", stderr);
    return 1;
}
