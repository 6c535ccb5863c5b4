#ifndef CONVERSIONTHREAD_H
#define CONVERSIONTHREAD_H

#include "converter/conversionworker.h"

#include <QString>
#include <QThread>

#include <atomic>

// The thread of one conversion. Its workers live on the stack of run and emit
// in the worker thread; relayed, their lines and progress come out of this
// object's own log and percent in the thread the object lives in (the
// window's), queued, and their console text out of its console at once, in
// the worker thread, for the entry function or window that prints it.
class ConversionThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    // After the thread has finished: true when the conversion as a whole
    // worked. Written by the worker, read once it has ended.
    bool succeeded() const { return m_succeeded; }

signals:
    void log(QString text);
    void percent(int value);
    void console(const QString &text, ConversionWorker::Stream stream);

public slots:
    void ilog(QString text);
    void ppercent(int value);

protected:
    void setSucceeded(bool ok) { m_succeeded = ok; }
    // Called in the worker thread, for a worker on the stack of run.
    void relay(ConversionWorker *worker);
    void writeConsole(const QString &text,
                      ConversionWorker::Stream stream = ConversionWorker::StandardOutput)
    {
        emit console(text, stream);
    }

private:
    std::atomic_bool m_succeeded{false};
};

#endif
