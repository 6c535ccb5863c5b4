#ifndef STARTUP_H
#define STARTUP_H

// One pass of Tervane's start-up: picks the utility by the program name (or
// by the first argument after "valtor_ware"), makes sure the process has its
// one application object, and returns the utility's exit code. Entry
// functions call it again with a shortened vector to chain utilities.
int tervaneMain(int argc, char **argv);

#endif
