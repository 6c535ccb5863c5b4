/*
 * Resolves a command line to a row of a constant table and can follow later re-dispatches ahead of
 * time, without calling an entry. selectUtility() makes one pass from the argument vector to a
 * row; finalSelection() repeats it, dropping the leading argument, until a row keeps its
 * arguments. finalUtility() and needsWidgets() read that last row. Argument strings are not
 * copied: a selection points into the caller's argv.
 */
#include "gui/utilityentry.h"

#include "converter/historygraphmain.h"
#include "converter/merkoncnvmain.h"
#include "gui/guientry.h"
#include "gui/helpmain.h"
#include "scriptrunner/historyreadermain.h"
#include "scriptrunner/scriptrunnermain.h"
#include "scriptrunner/serialnumberloadermain.h"
#include "vur/vurmain.h"

#include <cstring>

// The order matters: names are compared as prefixes, so "Tervanes" must be
// tried before "Tervane".
const UtilityEntry utilityTable[14] = {
    {"help", helpMain, 0, 1},
    {"Quillex", scriptRunnerMain, 0, 1},
    {"VQSN", serialNumberLoaderMain, 1, 1},
    {"Quillez", scriptThenGuiMain, 1, 0},
    {"DAviduv", historyReaderMain, 0, 1},
    {"RURudida", stubMain, 0, 1},
    {"DUzovudu", guiAliasMain, 1, 1},
    {"ZEVeRuvo", historyGraphMain, 1, 1},
    {"Merkoncnv", merkoncnvMain, 1, 0},
    {"Tervanes", guiPresetMain, 1, 0},
    {"Tervane", guiMain, 1, 0},
    {"vur", vur_main, 1, 0},
    {"valtor_ware", defaultMain, 1, 1},
    {"", nullptr, 0, 0},
};

const UtilityEntry &defaultUtility()
{
    return utilityTable[searchableUtilityCount];
}

const char *programBaseName(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

const UtilityEntry &findUtility(const char *name)
{
    // The bound leaves out the last two rows, so the default row is reached only when the search
    // falls through.
    for (int i = 0; i < searchableUtilityCount; ++i) {
        const UtilityEntry &row = utilityTable[i];
        // Only the row name's length is compared: "Tervane.exe" matches "Tervane", while the
        // shorter "Terv" does not. Case counts.
        if (std::strncmp(row.name, name, std::strlen(row.name)) == 0)
            return row;
    }
    return defaultUtility();
}

UtilitySelection selectUtility(int argc, char **argv)
{
    const char *base = argc > 0 ? programBaseName(argv[0]) : "";
    static const char launcher[] = "valtor_ware";
    if (std::strncmp(base, launcher, sizeof launcher - 1) == 0) {
        if (argc <= 1)
            return {&defaultUtility(), argc, argv};
        // The utility's name takes the place of argv[0]: "valtor_ware VQSN 5" yields the "VQSN"
        // row with argc 2.
        return {&findUtility(argv[1]), argc - 1, argv + 1};
    }
    return {&findUtility(base), argc, argv};
}

bool redispatchesArguments(const UtilityEntry &row)
{
    // "Quillez" runs the script, then the window with no arguments.
    static int (*const guiEntries[])(int, char **) = {guiMain, guiPresetMain, defaultMain,
                                                      guiAliasMain};
    for (auto entry : guiEntries)
        if (row.entry == entry)
            return true;
    return false;
}

bool handsArgumentsOn(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], "Tervane") != 0;
}

UtilitySelection finalSelection(int argc, char **argv)
{
    // This ends because handsArgumentsOn() needs argc above 1 and each further round has fewer
    // arguments. "Tervane vur x" first selects "Tervane" with argc 3, then "vur" with argc 2.
    for (;;) {
        UtilitySelection s = selectUtility(argc, argv);
        if (!redispatchesArguments(*s.row) || !handsArgumentsOn(s.argc, s.argv))
            return s;
        argc = s.argc - 1;
        argv = s.argv + 1;
    }
}

const UtilityEntry &finalUtility(int argc, char **argv)
{
    return *finalSelection(argc, argv).row;
}

bool needsWidgets(int argc, char **argv)
{
    // The shifted argc is what counts: "valtor_ware Merkoncnv dir" arrives here with argc 2 and
    // needs no widgets.
    const UtilitySelection s = finalSelection(argc, argv);
    // The converter converts a folder given on its command line without a
    // window.
    if (s.row->entry == merkoncnvMain && s.argc > 1)
        return false;
    return s.row->gui != 0;
}
