#ifndef TIMESCALEDRAW_H
#define TIMESCALEDRAW_H

#include <QDateTime>
#include <qwt_scale_draw.h>

// Labels the history viewer's time axis: a value is a history time
// (seconds since the base, normally 01.01.1970 00:00:00 local time) and is
// shown as "dd.MM.yy hh:mm:ss", its fraction cut off. GUI thread.
class TimeScaleDraw : public QwtScaleDraw
{
public:
    explicit TimeScaleDraw(const QDateTime &base);

    QwtText label(double value) const override;

private:
    QDateTime baseTime;
};

#endif
