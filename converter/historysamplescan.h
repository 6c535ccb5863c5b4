#ifndef HISTORYSAMPLESCAN_H
#define HISTORYSAMPLESCAN_H

#include <QString>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The rows of one statement on a history database, stepped straight through
// the SQLite handle of an open "QSQLITE" connection, forward only. Each row
// gives its first three columns as QSqlQuery::value(i).toLongLong(),
// toLongLong() and toDouble() would: the integer and real cells that the
// converter writes go without a variant each (a read of millions of samples
// takes about half the time), anything else (text, blobs, NULL) through the
// variant the driver would have made.
//
// Used by one thread, the connection's; the statement is finalized with the
// object, which must go before the connection is closed.
class HistorySampleScan
{
public:
    HistorySampleScan() = default;
    ~HistorySampleScan();
    HistorySampleScan(const HistorySampleScan &) = delete;
    HistorySampleScan &operator=(const HistorySampleScan &) = delete;

    // False, with errorString(), when the statement cannot run. Its
    // parameters, if any, take the numbers of bound in turn.
    bool exec(const QSqlDatabase &database, const QString &statement,
              const QVector<qint64> &bound = {});
    // False at the end of the rows and on a failure (errorString() is then
    // set).
    bool next();
    qint64 time() const { return m_time; }
    qint64 parameterId() const { return m_parameterId; }
    double value() const { return m_value; }
    QString errorString() const { return m_error; }

private:
    QVariant cell(int column) const;
    void fail();

    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    qint64 m_time = 0;
    qint64 m_parameterId = 0;
    double m_value = 0;
    QString m_error;
};

#endif
