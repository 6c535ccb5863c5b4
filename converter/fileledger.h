#ifndef FILELEDGER_H
#define FILELEDGER_H

#include "converter/historydatabase.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QSqlQuery;

// What the history database knows of the archive files read before. Table
// files keeps each name with how far its file was read (up to the first byte
// that may still begin an unread frame); table file_heads keeps, for every
// content read under a name, its first bytes and how far it was read.
//
// A file is known by its content: a device that reuses a name for a new
// recording, of any size, has it read from the start, and a file copied or
// moved under another name is read only past what its content has given
// already. A mark counts only while table files holds its name, so clearing
// that table (as a rebuild does) makes every file new again.
//
// Used by the import's worker thread on its own connection, inside the
// import's transaction; the statements are released by release() or with the
// object, before the connection is closed.
class FileLedger
{
public:
    // Bytes of a file's start kept as its mark; a start shorter than one
    // frame tells nothing, and such a file is known by its name alone.
    static constexpr int headSize = 1024;
    static constexpr int shortestHead = 15;

    enum Failure { None, DeleteFailed, InsertFailed };

    explicit FileLedger(QSqlDatabase *database);
    ~FileLedger();

    // Reads both tables, creating file_heads where the database lacks it.
    bool load();
    // How many bytes at the start of the file are stored already (*known;
    // -1: the file was never read), judged by its first bytes (up to
    // headSize) and its name. A file of a database written before marks were
    // kept is taken as unchanged, and marked now; false when that fails.
    bool readBefore(const QString &name, const QByteArray &head, qint64 *known);
    // The file has been read up to `size`.
    Failure record(const QString &name, qint64 size, const QByteArray &head);
    // Both tables already say so of the file (a copy of known content is
    // recorded under its own name once, not on every run).
    bool holds(const QString &name, qint64 size, const QByteArray &head) const;
    void release();

private:
    struct Mark
    {
        QString name;
        qint64 size;
        QByteArray head;
    };

    bool insertMark(const QString &name, qint64 size, const QByteArray &head);
    QSqlQuery &statement(HistoryDatabase::Statement which);

    QSqlDatabase *m_database;
    QHash<QString, qint64> m_files; // table files
    std::vector<Mark> m_marks;      // rows of file_heads whose name table files holds
    std::vector<std::unique_ptr<QSqlQuery>> m_statements;
};

#endif
