#ifndef GUIENTRY_H
#define GUIENTRY_H

// The communication GUI's entry: hands its arguments on to the start-up when
// the first one names another utility, otherwise opens the main window.
int guiMain(int argc, char **argv);
// The default row's entry.
int defaultMain(int argc, char **argv);
// The row "DUzovudu".
int guiAliasMain(int argc, char **argv);
// The row "Tervanes": the GUI with the preset device model.
int guiPresetMain(int argc, char **argv);
// The row "Quillez": the script runner, then the GUI.
int scriptThenGuiMain(int argc, char **argv);

#endif
