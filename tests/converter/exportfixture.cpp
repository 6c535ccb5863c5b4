/*
 * Builds test inputs by running two outside programs: sqlite3 turns SQL scripts into a database,
 * and a Python generator writes or decodes archive folders. The file-based database builder reads
 * its case script and passes the text on to the SQL-text builder, which puts the schema in front.
 * Paths start at TERVANE_SOURCE_DIR, so that variable must be set before a test calls in here.
 */
#include "exportfixture.h"

#include <QFile>
#include <QProcess>

QString converterTestFile(const QString &relative)
{
    return qEnvironmentVariable("TERVANE_SOURCE_DIR") + "/tests/converter/" + relative;
}

QString buildFixtureDatabase(const QString &databasePath, const QString &caseScript)
{
    QFile f(converterTestFile("fixtures/" + caseScript));
    if (!f.open(QIODevice::ReadOnly))
        return "cannot read " + f.fileName();
    return buildHistoryDatabase(databasePath, f.readAll());
}

QString buildHistoryDatabase(const QString &databasePath, const QByteArray &caseSql)
{
    QFile schema(converterTestFile("fixtures/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return "cannot read " + schema.fileName();
    // The schema comes first, so the case's statements run after it in the same sqlite3 session.
    const QByteArray script = schema.readAll() + caseSql;
    QProcess sqlite;
    // With -bail sqlite3 stops at the first failing statement and exits non-zero, so a broken
    // script is reported below instead of leaving a half-filled database.
    sqlite.start("sqlite3", {"-bail", databasePath});
    if (!sqlite.waitForStarted(10000))
        return "sqlite3 does not start";
    sqlite.write(script);
    // Closing the channel gives sqlite3 its end of input; without it the program would wait for
    // more SQL until the timeout.
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return "sqlite3 failed: " + QString::fromLocal8Bit(sqlite.readAllStandardError());
    return QString();
}

namespace {

QString runGenerator(const QStringList &arguments, QByteArray *out)
{
    QProcess python;
    python.start("python3", QStringList{qEnvironmentVariable("TERVANE_SOURCE_DIR") +
                                        "/tests/support/archivegen.py"} +
                                arguments);
    // Also false when python3 could not be started, so no separate wait for the start is needed.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return "archivegen.py failed: " + QString::fromLocal8Bit(python.readAllStandardError());
    if (out)
        *out = python.readAllStandardOutput();
    return QString();
}

} // namespace

QString generateArchive(const QString &folder, const QStringList &arguments)
{
    return runGenerator(QStringList{"generate", folder} + arguments, nullptr);
}

int decodedRowCount(const QString &folder)
{
    QByteArray out;
    if (!runGenerator({"decode", folder}, &out).isEmpty())
        return -1;
    // One output line counts as one row: three lines ending in a newline give 3, and an empty
    // output gives 0, which stays distinct from the -1 of a failure.
    return out.count('\n');
}
