#ifndef HISTORYSAMPLEREAD_H
#define HISTORYSAMPLEREAD_H

#include "converter/historypivot.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class QThread;

// Reads table data of a history database into a HistoryPivot: the samples
// in the order the database holds them, each in the column of its
// parameter id. The columns of the ids of table parameters come first, in
// their order; ids it does not list get columns after them, in ascending
// order. Samples whose times lie beyond the years a history time can name
// are left out and counted.
//
// A large table as the converter makes it is read in parts side by side,
// by rowid, as many as the machine has pairs of processors and at most
// three: from begin() on, a thread of its own reads each later part
// through a connection of its own, while read() reads the first through the
// given one; the parts are then joined as if read in one. The read takes
// about as long as its first part. From begin() to the end, the given
// connection reads within one transaction, so that the samples and whatever
// the caller reads meanwhile come from one moment; the later parts see the
// file at that moment too, since the transaction keeps writers out. A file
// in WAL mode lets writers go on beside readers, each connection seeing the
// file as it was when it began: it is read in one part.
//
// Used by one thread, the connection's. Reading ends early, keeping what
// was read, when that thread is asked to stop (QThread::requestInterruption);
// destroying the object ends the later parts' reading and waits for it.
class HistorySampleRead
{
    Q_DECLARE_TR_FUNCTIONS(HistorySampleRead)
public:
    HistorySampleRead();
    ~HistorySampleRead();
    HistorySampleRead(const HistorySampleRead &) = delete;
    HistorySampleRead &operator=(const HistorySampleRead &) = delete;

    // Starts reading through database, the calling thread's open
    // connection to the file fileName.
    void begin(const QSqlDatabase &database, const QString &fileName);
    // Reads the table, the ids of table parameters being listedIds. False
    // when the table could not be read at all (errorString() says why).
    bool read(const QVector<qint64> &listedIds);

    HistoryPivot &pivot() { return m_result; }
    // The parameter id of each column.
    const QVector<qint64> &ids() const { return m_ids; }
    qint64 farTimes() const { return m_farTimes; }
    // Why the read stopped before the end of the table; empty when it did
    // not.
    QString errorString() const { return m_error; }

private:
    struct Part;
    struct Later;
    // Rows after rowid `after` (all from the first) up to rowid `upTo`
    // (all to the last).
    struct Range
    {
        bool fromFirst = true;
        qint64 after = 0;
        bool toLast = true;
        qint64 upTo = 0;
    };
    void splitTable();
    void readLaterPart(Later &later);
    bool readPart(Part &part, const QSqlDatabase &database, const Range &range, bool talk);
    bool stopAsked() const;
    int slotFor(Part &part, qint64 id) const;
    int listedSlot(qint64 id) const;
    static int extraSlot(const Part &part, qint64 id);
    static void addExtraSlot(Part &part, qint64 id, int slot);
    void join(Part &first, Part &later) const;
    void endLaterParts();
    void finish(Part &part);

    QSqlDatabase m_database;
    QString m_fileName;
    QThread *m_asker = nullptr;
    bool m_inTransaction = false;
    Range m_firstRange;
    std::vector<std::unique_ptr<Later>> m_later;
    std::atomic<bool> m_cancel{false};

    // The listed ids: below smallIds through a table, the others in a map.
    QVector<qint64> m_listed;
    std::vector<int> m_listedSmall;
    std::map<qint64, int> m_listedLarge;

    HistoryPivot m_result;
    QVector<qint64> m_ids;
    qint64 m_farTimes = 0;
    QString m_error;
};

#endif
