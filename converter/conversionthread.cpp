/*
 * Passes a worker's signals on as the thread object's own: log and percent through slots with the
 * default connection type, console text directly from signal to signal.
 */
#include "converter/conversionthread.h"

void ConversionThread::ilog(QString text)
{
    emit log(text);
}

void ConversionThread::ppercent(int value)
{
    emit percent(value);
}

void ConversionThread::relay(ConversionWorker *worker)
{
    connect(worker, &ConversionWorker::log, this, &ConversionThread::ilog);
    connect(worker, &ConversionWorker::percent, this, &ConversionThread::ppercent);
    connect(worker, &ConversionWorker::console, this, &ConversionThread::console,
            Qt::DirectConnection);
}
