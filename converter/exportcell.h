#ifndef EXPORTCELL_H
#define EXPORTCELL_H

// What one parameter's column holds while the text export runs.
struct ExportCell
{
    float value = 0;       // the first value of the window (a 0 of the last parameter wins)
    bool hasValue = false; // a value arrived since the last row was written
    bool seen = false;     // a value arrived at some time; never cleared
};

#endif
