#include "converter/merkoncnvmain.h"

#include <cstdio>

int merkoncnvMain(int, char **)
{
    std::fputs("Tervane: the utility Merkoncnv is not built yet\n", stderr);
    return 1;
}
