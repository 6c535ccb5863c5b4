#include "exportfixture.h"

#include <QFile>
#include <QProcess>

QString converterTestFile(const QString &relative)
{
    return qEnvironmentVariable("TERVANE_SOURCE_DIR") + "/tests/converter/" + relative;
}

QString buildFixtureDatabase(const QString &databasePath, const QString &caseScript)
{
    QByteArray script;
    for (const QString &name : {QStringLiteral("schema.sql"), caseScript}) {
        QFile f(converterTestFile("fixtures/" + name));
        if (!f.open(QIODevice::ReadOnly))
            return "cannot read " + f.fileName();
        script += f.readAll();
    }
    QProcess sqlite;
    sqlite.start("sqlite3", {"-bail", databasePath});
    if (!sqlite.waitForStarted(10000))
        return "sqlite3 does not start";
    sqlite.write(script);
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return "sqlite3 failed: " + QString::fromLocal8Bit(sqlite.readAllStandardError());
    return QString();
}
