#ifndef PARAMITEMMODELDB_H
#define PARAMITEMMODELDB_H

#include "converter/historypivot.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QString>
#include <QVector>

#include <map>

class HistorySampleRead;

// The history viewer's table: a history database read once by query() and
// turned into one row per time stamp (ascending, whatever order the
// database returns them in) and one column per parameter; column 0 is the
// time as seconds since 01.01.1970 00:00:00 local time (historytime.h),
// shown as the whole number's text.
// A cell without a sample of its own at its row shows the parameter's last
// earlier value (0 before the first); a cell with one is coloured. Samples
// of an id that table parameters does not list get a column of their own,
// headed by the id. Ids are 64-bit, as SQLite stores them. Samples whose
// times lie beyond the years a history time can name (historytime.h) are
// left out, and errorString() tells how many.
//
// Threads: query() may run in a worker thread while nothing else uses the
// model (the viewer reads a file that way); its signals then reach their
// receivers queued. The filled model is read in the GUI thread only.
// The database is opened read-only under a connection of the model's own,
// removed when the reading ends; a large table's second half is read by
// threads of query()'s own meanwhile (historysampleread.h).
class ParamItemModelDB : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ParamItemModelDB(QObject *parent = nullptr);

    // Reads the history database fileName; returns 0. Once per model.
    // Reading ends early, keeping what was read, when the calling thread is
    // asked to stop (QThread::requestInterruption).
    int query(const QString &fileName);
    // Why the last query did not read the whole file, or left samples out;
    // empty when it read them all.
    QString errorString() const { return error; }
    // Whether the last query read the file as a history database, if not
    // perhaps all of it (errorString() says why); false for a file that is
    // none, or that could not be opened.
    bool isRead() const { return read; }

    // The statement that would do the same pivot inside the database (the
    // model does not run it).
    static QString pivotStatement(const QMap<int, QString> &names);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // What the plot reads without going through texts: column 0 of a row,
    // and the samples behind a parameter column (1 ... columnCount() - 1).
    double timeValue(int row) const;
    const HistoryColumn &columnSamples(int column) const;
    // A parameter cell's value, carried forward as data() shows it.
    double cellValue(int row, int column) const;

signals:
    void queryStart(int size);
    void queryNext(int count);
    void queryEnd(int size);
    // The parameters table is read: the model will have at least count
    // parameter columns. A window may prepare for them meanwhile.
    void parametersRead(int count);

private:
    struct Reading;
    bool readParameters(Reading &reading);
    bool readData(Reading &reading, HistorySampleRead &samples);
    static int chooseLeadSlot(const HistoryPivot &pivot);
    int slotOfColumn(int column) const;
    qint64 storedTime(int row) const;

    int leadSlot = 0;
    qint64 baseSeconds;
    HistoryPivot pivot;
    QMap<qint64, QString> paramNames;
    QVector<qint64> paramIds;
    std::map<qint64, int> slotOfId;
    QString error;
    bool read = false;
};

#endif
