#ifndef STALLMETER_H
#define STALLMETER_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Watches the event loop of the thread it lives in: a timer fires every 2 ms,
// and the longest time between two firings is how long the loop was held
// (by a wait on a line, a lock, a modal box). Runs while the object lives.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = qMax(m_longest, m_since.restart());
        });
        m_since.start();
        m_timer.start(2);
    }
    // Milliseconds; a loop that turns freely shows a few.
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

#endif
