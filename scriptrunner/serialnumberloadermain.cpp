#include "scriptrunner/serialnumberloadermain.h"

#include <cstdio>

int serialNumberLoaderMain(int, char **)
{
    std::fputs("Tervane: the utility VQSN is not built yet\n", stderr);
    return 1;
}
