/*
 * Stores samples through one SQLite statement that the first insert prepares and later ones reuse
 * until release() drops it.
 */
#include "converter/sampleinsert.h"

#include "converter/historydatabase.h"

#include <QSqlDatabase>

#include <sqlite3.h>

SampleInsert::~SampleInsert()
{
    release();
}

void SampleInsert::release()
{
    // Finalizing null does nothing, so release() may run twice or before any insert.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_database = nullptr;
}

bool SampleInsert::prepare()
{
    m_database = HistoryDatabase::sqliteHandle(QSqlDatabase::database());
    return m_database &&
           sqlite3_prepare_v2(m_database,
                              HistoryDatabase::statementText(HistoryDatabase::InsertSample), -1,
                              &m_statement, nullptr) == SQLITE_OK;
}

bool SampleInsert::insert(qint64 parameter, qint64 time, double value)
{
    if (!m_statement && !prepare())
        return false;
    sqlite3_bind_int64(m_statement, 1, parameter);
    sqlite3_bind_int64(m_statement, 2, time);
    sqlite3_bind_double(m_statement, 3, value);
    const int result = sqlite3_step(m_statement);
    // Without the reset, SQLite would refuse the next call's binds on a stepped statement.
    sqlite3_reset(m_statement);
    return result == SQLITE_DONE;
}
