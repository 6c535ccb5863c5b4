/*
 * Prints the names from the utility table to standard output, one a line, between a heading and a
 * usage hint; a second entry point just returns success.
 */
#include "gui/helpmain.h"

#include "gui/utilityentry.h"

#include <cstdio>

namespace {

void putLine(const char *text)
{
    std::fputs(text, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace

int helpMain(int, char **)
{
    putLine("Tervane");
    putLine("This is the list of utilites");
    putLine("");
    for (int i = 0; i < searchableUtilityCount; ++i)
        putLine(utilityTable[i].name);
    putLine("");
    // These pieces share one line, which the last putLine ends.
    std::fputs("Type ", stdout);
    std::fputs(" NAME_OF_UTILITY help", stdout);
    std::fputs("\"", stdout);
    putLine(" to run program help");
    return 0;
}

int stubMain(int, char **)
{
    return 0;
}
