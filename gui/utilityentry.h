#ifndef UTILITYENTRY_H
#define UTILITYENTRY_H

// One row of Tervane's utility table.
struct UtilityEntry
{
    char name[12];                       // compared as a prefix of the utility name
    int (*entry)(int argc, char **argv); // its result is the exit code
    unsigned char gui;                   // 1: the application object may make widgets
    unsigned char showConsole;           // 1: the console window is shown
};

// Twelve searchable rows, then the default row, then a row of zeros.
extern const UtilityEntry utilityTable[14];
constexpr int searchableUtilityCount = 12;
const UtilityEntry &defaultUtility();

// Where one pass through the start-up lands: the row and the arguments the
// row's entry is called with.
struct UtilitySelection
{
    const UtilityEntry *row;
    int argc;
    char **argv;
};

// The text after the last "\" or "/" of a program path.
const char *programBaseName(const char *path);
// The first row, in table order, whose name is a prefix of name; the
// default row when none is.
const UtilityEntry &findUtility(const char *name);
// One pass: the base-name step, the "valtor_ware" rule and the lookup.
UtilitySelection selectUtility(int argc, char **argv);
// True for the rows whose entry ends in the communication GUI's entry, which
// hands its arguments on to the start-up when handsArgumentsOn says so.
bool redispatchesArguments(const UtilityEntry &row);
// Whether the communication GUI's entry, called with these arguments, hands
// them on: when there is a first one and it is not "Tervane".
bool handsArgumentsOn(int argc, char **argv);
// The row that finally runs after every re-dispatch; its GUI flag decides
// the one application object of the process.
const UtilityEntry &finalUtility(int argc, char **argv);
// The same, with the arguments its entry is called with.
UtilitySelection finalSelection(int argc, char **argv);
// Whether the process's application object must be able to make widgets: the
// final row's GUI flag, except for a utility that has a console form for the
// arguments given.
bool needsWidgets(int argc, char **argv);

#endif
