#include "vur/vurmain.h"

#include <cstdio>

int vur_main(int, char **)
{
    std::fputs("Tervane: the utility vur is not built yet\n", stderr);
    return 1;
}
