#include "scriptrunner/historyreadermain.h"

#include "scriptrunner/historyreader.h"

int historyReaderMain(int argc, char **argv)
{
    HistoryReader reader;
    return reader.run(argc, argv);
}
