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
// through loaded(), queued to the loader's thread. A newer load asks the
// older ones to stop; their models are dropped when they end. Destroying
// the loader stops and waits for every read.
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
    bool isLoading() const { return !reads.isEmpty(); }

signals:
    // The latest load has ended; the receiver owns the model.
    void loaded(ParamItemModelDB *model);

private:
    struct Read
    {
        QThread *thread;
        ParamItemModelDB *model;
    };
    void ended(QThread *thread);

    QVector<Read> reads;
    QThread *latest = nullptr;
};

#endif
