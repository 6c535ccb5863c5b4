/*
 * Converts the text to the local 8-bit encoding and flushes after writing to standard error, while
 * standard output keeps its buffering.
 */
#include "converter/consoletext.h"

#include <cstdio>

void printConsoleText(const QString &text, ConversionWorker::Stream stream)
{
    if (stream == ConversionWorker::StandardError) {
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
}
