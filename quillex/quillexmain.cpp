#include "quillex/interpreter.h"

// Quillex <script>: runs the script; without one there is nothing to do.
// The exit code is 0 whatever the script did: scripts report through what
// they print.
int main(int argc, char **argv)
{
    if (argc < 2)
        return 0;
    Interpreter interpreter;
    interpreter.run(argv[1]);
    return 0;
}
