#include "converter/historysamplescan.h"

#include "converter/historydatabase.h"

#include <QByteArray>
#include <QSqlDatabase>

#include <sqlite3.h>

HistorySampleScan::~HistorySampleScan()
{
    sqlite3_finalize(m_statement);
}

bool HistorySampleScan::exec(const QSqlDatabase &database, const QString &statement,
                             const QVector<qint64> &bound)
{
    m_database = HistoryDatabase::sqliteHandle(database);
    if (!m_database) {
        m_error = QStringLiteral("the database is not an open SQLite database");
        return false;
    }
    const QByteArray text = statement.toUtf8();
    if (sqlite3_prepare_v2(m_database, text.constData(), text.size(), &m_statement, nullptr) !=
        SQLITE_OK) {
        fail();
        return false;
    }
    for (int i = 0; i < bound.size(); ++i) {
        if (sqlite3_bind_int64(m_statement, i + 1, bound[i]) != SQLITE_OK) {
            fail();
            return false;
        }
    }
    return true;
}

bool HistorySampleScan::next()
{
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result != SQLITE_ROW) {
        if (result != SQLITE_DONE)
            fail();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return false;
    }
    // One look at each cell: its value object tells the type and gives the
    // number without the statement being asked again (two calls a cell
    // instead of three are a tenth of a read). The value is used by this
    // thread alone, as its connection is.
    sqlite3_value *time = sqlite3_column_value(m_statement, 0);
    sqlite3_value *id = sqlite3_column_value(m_statement, 1);
    sqlite3_value *value = sqlite3_column_value(m_statement, 2);
    // Reading a cell as another type may convert it in place, after which
    // its type is no longer known: each cell is read once, by its own type.
    m_time = sqlite3_value_type(time) == SQLITE_INTEGER ? sqlite3_value_int64(time)
                                                        : cell(0).toLongLong();
    m_parameterId =
        sqlite3_value_type(id) == SQLITE_INTEGER ? sqlite3_value_int64(id) : cell(1).toLongLong();
    switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
        m_value = sqlite3_value_double(value);
        break;
    case SQLITE_INTEGER:
        m_value = double(sqlite3_value_int64(value));
        break;
    default:
        m_value = cell(2).toDouble();
    }
    return true;
}

// The variant the "QSQLITE" driver makes of a cell.
QVariant HistorySampleScan::cell(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    default:
        return QString(static_cast<const QChar *>(sqlite3_column_text16(m_statement, column)),
                       sqlite3_column_bytes16(m_statement, column) / int(sizeof(QChar)));
    }
}

void HistorySampleScan::fail()
{
    m_error = QString::fromUtf8(sqlite3_errmsg(m_database));
}
