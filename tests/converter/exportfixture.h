#ifndef EXPORTFIXTURE_H
#define EXPORTFIXTURE_H

#include <QString>
#include <QStringList>

// Fixture databases for the export tests: the schema and one case script
// from tests/converter/fixtures, fed to the sqlite3 command-line program.
// Returns an empty string on success, else the reason.
QString buildFixtureDatabase(const QString &databasePath, const QString &caseScript);
// The same with the case given as SQL text.
QString buildHistoryDatabase(const QString &databasePath, const QByteArray &caseSql);
// An archive folder written by tests/support/archivegen.py ("generate"
// with the arguments given). Returns an empty string on success.
QString generateArchive(const QString &folder, const QStringList &arguments);
// The number of history rows a complete import of the folder stores, as the
// generator's own decoder counts them; -1 on failure.
int decodedRowCount(const QString &folder);
// Path of a file under tests/converter.
QString converterTestFile(const QString &relative);

#endif
