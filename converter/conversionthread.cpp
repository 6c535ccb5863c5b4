#include "converter/conversionthread.h"

void ConversionThread::ilog(QString text)
{
    emit log(text);
}

void ConversionThread::ppercent(int value)
{
    emit percent(value);
}
