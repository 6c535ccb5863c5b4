#ifndef HISTORYDATABASE_H
#define HISTORYDATABASE_H

#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;
struct sqlite3;

// The history database "history.sqlite" of an archive folder: its file, its
// tables and every statement that the converter and the history viewer run
// on it, written down here once.
//
// Tables: parameters (id, name, a show flag always 1), data (parameter id,
// time in seconds since 1970 UTC, value; no key and no index) and files
// (name, bytes read) are what the viewer and other programs read;
// file_heads (name, bytes read, first bytes) is the import's own record of
// file contents.
//
// Static functions, for the thread that holds the connection: the calling
// thread's default one (the conversion's), unless a query on another is
// passed in (the viewer's). They neither print nor log: a failure is the
// return value, with the driver's text left in the query or the connection.
class HistoryDatabase
{
public:
    static const char *const fileName; // "history.sqlite"
    // The folder's database file.
    static QString filePath(const QString &folder);

    // Opens the file as the calling thread's default connection. False when
    // it does not open as a database (an empty file is one, with no
    // tables); the connection is closed then.
    static bool openDefault(const QString &path);
    // Opens the file read-only under a connection of the given name, which
    // the caller removes; isOpen() and lastError() tell how it went.
    static QSqlDatabase openReadOnly(const QString &path, const QString &connectionName);
    // Readies the process for the viewer's reads, ahead of its first
    // connection: the "QSQLITE" driver loaded (the first connection would
    // wait a millisecond or so for it), and SQLite not counting its memory:
    // the count takes a lock of the whole library at each of its
    // allocations, on which two reads side by side would wait for each
    // other; nothing here asks for it. The count stays on when SQLite has
    // been used already.
    static void prepareReading();
    // The SQLite handle of an open "QSQLITE" connection, for statements
    // stepped straight through SQLite; null when it has none.
    static sqlite3 *sqliteHandle(const QSqlDatabase &database);

    // The tables parameters, data and files in that order; false at the first
    // that cannot be created (it exists), without trying the rest.
    static bool createTables();
    // Those of the three that the database lacks.
    static bool createMissingTables();
    static bool countParameters(qint64 *count);
    static bool insertParameter(int id, const QString &name);
    // Empties every table for a rebuild; false when table files could not
    // be emptied (the others are emptied as far as they can be).
    static bool clear();

    // Statements that their users prepare themselves: the import once, to
    // bind them for every row, and the viewer's scan of the samples (time,
    // parameter id, value, in the order the database holds them), also in
    // parts: up to a rowid, between two and after one, bound, between the
    // table's first and last rowid; and the file's journal mode ("wal" when
    // writers go on beside readers).
    enum Statement {
        InsertSample,
        DeleteFile,
        InsertFile,
        DeleteMark,
        InsertMark,
        SelectSamples,
        SelectSamplesUpTo,
        SelectSamplesBetween,
        SelectSamplesAfter,
        SelectFirstSampleRow,
        SelectLastSampleRow,
        SelectSampleTable,
        SelectJournalMode,
        StatementCount
    };
    static const char *statementText(Statement statement);
    // The statement that makes table data as the converter does; its rows
    // are in the order of their rowid (SelectSampleTable gives a file's).
    static QString sampleTableStatement();
    // The import's record of the files read: table file_heads made where the
    // database lacks it, then the rows of files (name, size) and of
    // file_heads whose name files holds (name, size, head).
    static bool createMarksTable(QSqlQuery &query);
    static bool selectFiles(QSqlQuery &query);
    static bool selectMarks(QSqlQuery &query);

    // The text export: the parameters (id, name) by id, the count and bounds
    // (earliest, latest time) of the data of a period, and its rows
    // (parameter id, time, value) by time, with their statement as it is
    // printed and run. An invalid bound is none.
    static bool selectParameterNames(QSqlQuery &query);
    static bool selectPeriodSummary(QSqlQuery &query, const QDateTime &start,
                                    const QDateTime &stop);
    static bool selectData(QSqlQuery &query, const QDateTime &start, const QDateTime &stop);
    static QString dataStatement(const QDateTime &start, const QDateTime &stop);

    // The viewer: the parameters (id, name) in the order the database holds
    // them.
    static bool selectParameters(QSqlQuery &query);
    // One statement that pivots table data into a column per parameter (the
    // viewer does it in memory instead).
    static QString pivotStatement(const QMap<int, QString> &names);
};

#endif
