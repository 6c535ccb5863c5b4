#include "quillex/interpreter.h"

#include <cstdio>
#include <string>

// Quillex <script>: runs the script. A script that ran exits 0 whatever its
// commands did, since scripts report through what they print, unless a line
// went away under it (1); a script that cannot be read exits 1, and a call
// without one 2, each with its reason on standard error.
int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s script\n", argv[0]);
        return 2;
    }
    Interpreter interpreter;
    std::string why;
    if (!interpreter.run(argv[1], &why)) {
        std::fprintf(stderr, "File Open Error: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return interpreter.failed() ? 1 : 0;
}
