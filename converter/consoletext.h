#ifndef CONSOLETEXT_H
#define CONSOLETEXT_H

#include "converter/conversionworker.h"

#include <QString>

// Prints a conversion's console text (ConversionWorker::console) on the
// stream it belongs on, in the locale's encoding. For the entry functions
// and the windows that run a conversion; the workers never print.
void printConsoleText(const QString &text, ConversionWorker::Stream stream);

#endif
