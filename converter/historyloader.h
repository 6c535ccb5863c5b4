#ifndef HISTORYLOADER_H
#define HISTORYLOADER_H

#include <QObject>
#include <QString>
#include <QVector>

class ParamItemModelDB;
class QThread;

// Reads history databases for the viewer in worker threads, so that the
// window stays responsive while a large file is read: each load runs the
// model's query() in a thread of its own and hands the filled model back
// through loaded(), queued to the loader's thread, as soon as the model
// reports its end (queryEnd), ahead of other queued reactions to that
// report; the thread then still returns the read's memory. A model whose
// file did not open reports no end and is handed back when its thread
// ends. A newer load asks the older ones to stop; their models are dropped
// when they end. Destroying the loader stops and waits for every read.
//
// GUI thread; the models' own signals reach their receivers queued.
class HistoryLoader : public QObject
{
    Q_OBJECT
public:
    explicit HistoryLoader(QObject *parent = nullptr);
    ~HistoryLoader() override;

    // Takes the model (made in this thread, without parent, not yet shown
    // anywhere) and reads fileName into it.
    void load(ParamItemModelDB *model, const QString &fileName);
    // Until every model loaded has been handed back or dropped.
    bool isLoading() const;
    // Whether model is the one the latest load is still reading.
    bool isReading(const ParamItemModelDB *model) const;

signals:
    // The latest load has ended; the receiver owns the model.
    void loaded(ParamItemModelDB *model);

protected:
    bool event(QEvent *event) override;

private:
    struct Read
    {
        QThread *thread;
        ParamItemModelDB *model;
        bool handedOver;
    };
    void handOver(QThread *thread);
    void ended(QThread *thread);

    QVector<Read> reads;
    QThread *latest = nullptr;
};

#endif
