// Text export of a history database of a few million rows, next to the
// sqlite3 command-line program writing the same query as CSV, in turn for
// several rounds. Both run as children spawned alone, so that each one's
// peak memory is its own; a database of a quarter the rows shows whether it
// grows with them.
//
//     bench_export [ROWS]        (default 3000000; 40 parameters)
#include "bench/benchrounds.h"
#include "converter/consoletext.h"
#include "converter/filecreator.h"
#include "platform/timezone.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int parameters = 40;

// The child that exports: the spreadsheet form with the header repeated,
// no thinning, no period, as the console conversion of "-ih -fs" writes it.
int exportChild(const char *folder)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(QString::fromLocal8Bit(folder) + "/history.sqlite");
    if (!db.open())
        return 1;
    FileCreator creator;
    QObject::connect(&creator, &FileCreator::console, &printConsoleText);
    return creator.create(QString::fromLocal8Bit(folder), true, true, QTime(0, 0), QDateTime(),
                          QDateTime(), '.')
               ? 0
               : 1;
}

bool buildDatabase(const QString &folder, long rows)
{
    const long stamps = rows / parameters;
    QString script = "create table parameters(id int primary key, parameter_name varchar(40), "
                     "parameter_show int);\n"
                     "create table data(parameter_id int, time int, data float);\n"
                     "create table files(name text, size int);\n"
                     "begin;\n";
    for (int p = 0; p < parameters; ++p)
        script += QString("insert into parameters values(%1, 'P%1', 1);\n").arg(p);
    // One stamp every 5 s from 2026-01-01; the last parameter (the frame
    // kind) is never 0, so no stamp is dropped.
    script += QString("with recursive n(k) as (select 0 union all select k + 1 from n where k < "
                      "%1), p(i) as (select 0 union all select i + 1 from p where i < %2)\n"
                      "insert into data select i, 1767214800 + 5 * k, ((k * 7 + i * 13) %% "
                      "100000) / 100.0 + (i = %2) from n, p;\ncommit;\n")
                  .arg(stamps - 1)
                  .arg(parameters - 1);
    script.replace("%%", "%");
    const QString scriptPath = folder + "/build.sql";
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
        return false;
    f.close();
    return Bench::spawn({"sqlite3", QFile::encodeName(folder + "/history.sqlite").toStdString()},
                        QFile::encodeName(scriptPath).toStdString())
        .ok;
}

// One export into a folder; its seconds (-1: failed), its peak memory
// appended to `peaks`.
double measure(const std::vector<std::string> &argv, const QString &output,
               std::vector<double> *peaks)
{
    const Bench::ChildRun run = Bench::spawn(argv, {}, QFile::encodeName(output).toStdString());
    if (!run.ok)
        return -1;
    peaks->push_back(run.peakMiB);
    return run.seconds;
}

bool measureRows(const QString &self, long rows)
{
    QTemporaryDir dir;
    if (!buildDatabase(dir.path(), rows)) {
        std::fprintf(stderr, "bench_export: cannot build the database of %ld rows\n", rows);
        return false;
    }
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const QString csv = dir.path() + "/reference.csv";
    std::vector<double> ourPeaks, cliPeaks;
    std::vector<std::vector<double>> seconds;
    if (!Bench::interleave(
            Bench::defaultRounds,
            {[&] {
                 return measure({QFile::encodeName(self).toStdString(), "--export-child", folder},
                                QString(), &ourPeaks);
             },
             [&] {
                 return measure({"sqlite3", "-csv", folder + "/history.sqlite",
                                 "select parameter_id, time, data from data order by time"},
                                csv, &cliPeaks);
             }},
            &seconds)) {
        std::fprintf(stderr, "bench_export: a run of %ld rows failed\n", rows);
        return false;
    }
    qint64 exportedBytes = 0;
    for (const QFileInfo &file : QDir(dir.path()).entryInfoList({"*.txt"}, QDir::Files))
        exportedBytes += file.size();
    const long r = rows / parameters * parameters;
    const std::string n = "_" + std::to_string(r);
    const std::vector<double> ourRates = Bench::ratios(double(r), seconds[0]);
    const std::vector<double> cliRates = Bench::ratios(double(r), seconds[1]);
    Bench::printValue("rows" + n, double(r), "rows", 0);
    Bench::print("export_time" + n, seconds[0], "s", 3);
    Bench::print("export_rate" + n, ourRates, "rows/s", 0);
    Bench::print("export_peak_memory" + n, ourPeaks, "MiB", 1);
    Bench::printValue("export_file" + n, exportedBytes / 1048576.0, "MiB", 1);
    Bench::print("sqlite3_csv_time" + n, seconds[1], "s", 3);
    Bench::print("sqlite3_csv_rate" + n, cliRates, "rows/s", 0);
    Bench::print("sqlite3_csv_peak_memory" + n, cliPeaks, "MiB", 1);
    Bench::printValue("sqlite3_csv_file" + n, QFileInfo(csv).size() / 1048576.0, "MiB", 1);
    // Time of the export over the sqlite3 program's: 1.5 at most.
    Bench::print("export_time_vs_sqlite3" + n, Bench::ratios(seconds[0], seconds[1]), "", 2);
    std::fflush(stdout);
    return true;
}

const char usage[] = "usage: bench_export [ROWS]\n"
                     "       bench_export --export-child FOLDER\n"
                     "  ROWS                   rows of the generated history database (default\n"
                     "                         3000000); a quarter of them is measured first\n"
                     "  --export-child FOLDER  the export alone, as the bench runs it in a child\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage, {{"--export-child", true}}, 1);
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (arguments.has("--export-child"))
        return exportChild(arguments.value("--export-child").c_str());
    const long rows = arguments.count(0, 3000000);
    const QString self = QCoreApplication::applicationFilePath();
    // A quarter of the rows first: the peak memory must not follow the
    // number of rows.
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    return measureRows(self, rows / 4) && measureRows(self, rows) ? 0 : 1;
}
