/*
 * Builds the SQL text for the history database and runs it through Qt, apart from the statements
 * handed out as text for callers to prepare. Functions without a query argument work on the
 * default connection, so openDefault must have succeeded before them. Both table-creating
 * functions work from one list of templates, and the period queries share one where clause.
 * prepareReading belongs before any other use of SQLite in the process.
 */
#include "converter/historydatabase.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

const char *const HistoryDatabase::fileName = "history.sqlite";

namespace {

// A table's create statement: a template and the names filled into it.
struct TableTemplate
{
    // Marker %1 takes the table's name and the markers after it the column names.
    const char *text;
    // The first entry must be the table's name: createMissingTables looks it up among the tables
    // present.
    const char *names[4];
    // Counts the table's name too, and keeps the unused null entry of a shorter list from being
    // read.
    int nameCount;
};

// The tables that other programs read, in the order they are created.
const TableTemplate tables[] = {
    {"create table %1(%2 int primary key, %3 varchar(40), %4 int)",
     {"parameters", "id", "parameter_name", "parameter_show"},
     4},
    {"create table %1(%2 int, %3 int, %4 float)", {"data", "parameter_id", "time", "data"}, 4},
    {"create table %1(%2 text, %3 int)", {"files", "name", "size", nullptr}, 3},
};

// Indexed by the enum Statement, so the order must match it line for line. The inserts bind by
// position in the order of the table's columns: a sample goes in as parameter id, time, value, but
// the selects return time first.
const char *const statements[HistoryDatabase::StatementCount] = {
    "insert into data values(?, ?, ?)",                                       // InsertSample
    "delete from files where name = ?",                                       // DeleteFile
    "insert into files values(?, ?)",                                         // InsertFile
    "delete from file_heads where name = ? and head = ?",                     // DeleteMark
    "insert into file_heads values(?, ?, ?)",                                 // InsertMark
    "select time,parameter_id,data from data",                                // SelectSamples
    "select time,parameter_id,data from data where rowid <= ?",               // SelectSamplesUpTo
    "select time,parameter_id,data from data where rowid > ? and rowid <= ?", // SelectSamplesBetween
    "select time,parameter_id,data from data where rowid > ?",                // SelectSamplesAfter
    "select min(rowid) from data",                       // SelectFirstSampleRow
    "select max(rowid) from data",                       // SelectLastSampleRow
    "select sql from sqlite_master where name = 'data'", // SelectSampleTable
    "pragma journal_mode",                               // SelectJournalMode
};

QString createStatement(const TableTemplate &table)
{
    QString text = QString::fromLatin1(table.text);
    // Each arg() fills the lowest marker left, so the names go in by position; the second template
    // becomes "create table data(parameter_id int, time int, data float)".
    for (int i = 0; i < table.nameCount; ++i)
        text = text.arg(QLatin1String(table.names[i]));
    return text;
}

// The clause starts with a space, so it can be appended straight to a statement, and is empty when
// neither bound is valid. With only a start at second 100 it is " where time >= 100".
QString periodClause(const QDateTime &start, const QDateTime &stop)
{
    // Both bounds take their own second: a row stamped 00:00:00 belongs to
    // the day it opens, and one at 23:59:59 to "yesterday".
    const QString time = QStringLiteral("time");
    if (start.isValid() && stop.isValid())
        return QStringLiteral(" where %1 >= %2 and %1 <= %3")
            .arg(time)
            .arg(quint64(start.toSecsSinceEpoch()))
            .arg(quint64(stop.toSecsSinceEpoch()));
    if (start.isValid())
        return QStringLiteral(" where %1 >= %2").arg(time).arg(quint64(start.toSecsSinceEpoch()));
    if (stop.isValid())
        return QStringLiteral(" where %1 <= %2").arg(time).arg(quint64(stop.toSecsSinceEpoch()));
    return QString();
}

bool select(QSqlQuery &query, const QString &statement)
{
    // Has to be set before exec(). The driver then need not cache the rows, which matters for a
    // large table, but the caller can only step forward through them.
    query.setForwardOnly(true);
    return query.exec(statement);
}

} // namespace

QString HistoryDatabase::filePath(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(fileName);
}

bool HistoryDatabase::openDefault(const QString &path)
{
    // Without a name this becomes the default connection, which the queries built without a
    // database argument use; an earlier default connection is replaced.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(path);
    // The file opens whatever it holds; reading its table list tells a
    // database from a file that is none.
    if (database.open() && QSqlQuery(database).exec(QStringLiteral("select 1 from sqlite_master")))
        return true;
    // Reached both when the file did not open and when it opened but its table list could not be
    // read. The connection stays registered, only closed.
    database.close();
    return false;
}

QSqlDatabase HistoryDatabase::openReadOnly(const QString &path, const QString &connectionName)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(path);
    // Reading never creates or changes a file.
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // The options above take effect only at open(), so they must be set before it. The result is
    // not passed on; the caller asks the returned connection.
    database.open();
    return database;
}

void HistoryDatabase::prepareReading()
{
    // Refused (and harmless) once the library has started.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Adding a connection is what loads the driver, so one is added and removed at once. Its own
    // name keeps it from replacing a connection in use, and no QSqlDatabase object is kept, as
    // removeDatabase() wants none left.
    const QString name = QStringLiteral("HistoryDatabase-driver");
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QSqlDatabase::removeDatabase(name);
}

// The connection keeps ownership of the handle: it must not be closed by the caller, nor used
// after the connection closes.
sqlite3 *HistoryDatabase::sqliteHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The type name is checked before the cast below, which would otherwise read another driver's
    // handle as an SQLite pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant stores the pointer itself, so constData() is the address of a pointer and is
    // dereferenced once.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool HistoryDatabase::createTables()
{
    QSqlQuery query;
    // Tables made before a failure stay in place as far as this function goes; it opens no
    // transaction of its own.
    for (const TableTemplate &table : tables)
        if (!query.exec(createStatement(table)))
            return false;
    return true;
}

bool HistoryDatabase::createMissingTables()
{
    // The list is read once, before anything is created. Tables already there are judged by name
    // alone, not by their columns.
    const QStringList present = QSqlDatabase::database().tables();
    QSqlQuery query;
    for (const TableTemplate &table : tables)
        if (!present.contains(QLatin1String(table.names[0])) && !query.exec(createStatement(table)))
            return false;
    return true;
}

// The count is written only on success.
bool HistoryDatabase::countParameters(qint64 *count)
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select count(*) from parameters")) || !query.next())
        return false;
    *count = query.value(0).toLongLong();
    return true;
}

bool HistoryDatabase::insertParameter(int id, const QString &name)
{
    QSqlQuery query;
    // The id is the primary key, so a second insert of the same id fails and returns false.
    // Binding the name lets it hold quotes.
    query.prepare(QStringLiteral("insert into parameters values(?, ?, 1)"));
    query.bindValue(0, id);
    query.bindValue(1, name);
    return query.exec();
}

// Deletes rows and keeps the tables, so createTables would still fail afterwards. Only the last
// delete decides the result: file_heads, for one, is not among the tables createTables makes, and
// its absence does not count as a failure.
bool HistoryDatabase::clear()
{
    QSqlQuery query;
    query.exec(QStringLiteral("delete from %1").arg("parameters"));
    query.exec(QStringLiteral("delete from %1").arg("data"));
    // The marks by which files are known go with the rows they stood for.
    query.exec(QStringLiteral("delete from %1").arg("file_heads"));
    return query.exec(QStringLiteral("delete from %1").arg("files"));
}

const char *HistoryDatabase::statementText(Statement statement)
{
    // The index is not checked: StatementCount itself is no valid argument. The text is a constant
    // that callers must not free.
    return statements[statement];
}

QString HistoryDatabase::sampleTableStatement()
{
    // Index 1 is table data, so this depends on the order of the templates. SQLite records a
    // table's statement with CREATE TABLE in capitals, so a comparison with the recorded text has
    // to ignore case.
    return createStatement(tables[1]);
}

bool HistoryDatabase::createMarksTable(QSqlQuery &query)
{
    return query.exec(
        QStringLiteral("create table if not exists file_heads(name text, size int, head blob)"));
}

bool HistoryDatabase::selectFiles(QSqlQuery &query)
{
    return select(query, QStringLiteral("select name, size from files"));
}

bool HistoryDatabase::selectMarks(QSqlQuery &query)
{
    // Marks whose file is no longer in files are passed over. The query fails when file_heads does
    // not exist, so createMarksTable comes first.
    return select(query, QStringLiteral("select name, size, head from file_heads where name in "
                                        "(select name from files)"));
}

bool HistoryDatabase::selectParameterNames(QSqlQuery &query)
{
    return select(query, QStringLiteral("select %1, %2 from %3 order by %1")
                             .arg("id", "parameter_name", "parameters"));
}

bool HistoryDatabase::selectPeriodSummary(QSqlQuery &query, const QDateTime &start,
                                          const QDateTime &stop)
{
    // An aggregate returns one row even for a period without data: the count is then 0 and both
    // times are NULL.
    return select(query, QStringLiteral("select count(*), min(time), max(time) from data") +
                             periodClause(start, stop));
}

bool HistoryDatabase::selectData(QSqlQuery &query, const QDateTime &start, const QDateTime &stop)
{
    return select(query, dataStatement(start, stop));
}

QString HistoryDatabase::dataStatement(const QDateTime &start, const QDateTime &stop)
{
    // The first "data" is the value column and the second the table. Rows of the same time come in
    // no promised order, as time is the only sort key.
    return QStringLiteral("select %1, %2, %3 from %4").arg("parameter_id", "time", "data", "data") +
           periodClause(start, stop) + QStringLiteral(" order by %1\r\n").arg("time");
}

bool HistoryDatabase::selectParameters(QSqlQuery &query)
{
    return select(query, QStringLiteral("select id,parameter_name from parameters"));
}

// Each parameter gets a sub-select that fills its own column and puts NULL in the others; grouping
// by time then folds these rows into one. For parameters 1 "a" and 2 "b", rows (5, 1.5, NULL) and
// (5, NULL, 2) become (5, 1.5, 2). The text grows with the square of the number of names.
QString HistoryDatabase::pivotStatement(const QMap<int, QString> &names)
{
    QMap<int, QString> cleaned;
    // Names go into the statement unquoted, where a plus sign would be read as an operator: "a+b"
    // becomes "aplusb". The replacement works on a copy, so the caller's map keeps its names.
    for (auto it = names.begin(); it != names.end(); ++it)
        cleaned.insert(it.key(),
                       QString(it.value()).replace(QLatin1String("+"), QLatin1String("plus")));
    QString text = QStringLiteral("SELECT t1.time");
    // max() passes over NULL, so it picks the one filled value; when a parameter has several
    // values at one time, the largest wins.
    for (const QString &name : cleaned)
        text += QStringLiteral(",max(t1.%1) as ").arg(name) + name;
    text += QLatin1String(" FROM\n(\n");
    bool first = true;
    for (auto i = cleaned.begin(); i != cleaned.end(); ++i) {
        if (!first)
            text += QLatin1String("union\n");
        first = false;
        text += QLatin1String("SELECT data.time\n");
        // Every sub-select lists all columns in the same order, because union matches them by
        // position.
        for (auto j = cleaned.begin(); j != cleaned.end(); ++j)
            text += (j.key() == i.key() ? QStringLiteral(",data.data as %1\n")
                                        : QStringLiteral(",NULL as %1\n"))
                        .arg(j.value());
        text += QStringLiteral("from data where data.parameter_id = %1\n").arg(i.key());
    }
    return text + QLatin1String(") as t1 group by t1.time order by t1.time");
}
