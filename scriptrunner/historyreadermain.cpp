/*
 * Runs a HistoryReader over the arguments, with progress on stdout and failures on stderr.
 */
#include "scriptrunner/historyreadermain.h"

#include "scriptrunner/historyreader.h"

#include <cstdio>

int historyReaderMain(int argc, char **argv)
{
    HistoryReader reader;
    reader.onProgress = [](const std::string &line) {
        std::fputs(line.c_str(), stdout);
        // Without the flush, piped progress would sit in the buffer.
        std::fflush(stdout);
    };
    reader.onFailure = [](const std::string &line) { std::fputs(line.c_str(), stderr); };
    return reader.run(argc, argv);
}
