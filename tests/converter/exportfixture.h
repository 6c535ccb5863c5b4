#ifndef EXPORTFIXTURE_H
#define EXPORTFIXTURE_H

#include <QString>

// Fixture databases for the export tests: the schema and one case script
// from tests/converter/fixtures, fed to the sqlite3 command-line program.
// Returns an empty string on success, else the reason.
QString buildFixtureDatabase(const QString &databasePath, const QString &caseScript);
// Path of a file under tests/converter.
QString converterTestFile(const QString &relative);

#endif
