#ifndef SAMPLEINSERT_H
#define SAMPLEINSERT_H

#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// The insert of one row of table data (HistoryDatabase::InsertSample),
// prepared once and then bound and stepped straight through the SQLite handle
// of the calling thread's default "QSQLITE" connection: the same database,
// the same transaction, the same values and types (integer, integer, real)
// as a QSqlQuery would store, with none of its per-row variants and result
// objects. QtSql still opens the database, runs the schema and the
// transaction.
//
// Used by one thread; the statement is finalized by release() or with the
// object, and must be before the connection is closed.
class SampleInsert
{
public:
    SampleInsert() = default;
    ~SampleInsert();
    SampleInsert(const SampleInsert &) = delete;
    SampleInsert &operator=(const SampleInsert &) = delete;

    bool insert(qint64 parameter, qint64 time, double value);
    void release();

private:
    bool prepare();

    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

#endif
