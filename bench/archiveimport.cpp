// Import of a generated archive folder into a new history database, next to
// two programs storing the same rows into a new database in one transaction:
// the sqlite3 program's .import, and a program on the SQLite C library
// (sqliteimport). The three run in turn for several rounds, each a child of
// its own. The peak memory of the import is taken for a folder a quarter the
// size too: it must not grow with the folder.
//
//     bench_archiveimport [FRAMES] [WORK_FOLDER]      (default 1000000 frames)
#include "bench/benchrounds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

std::string path(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

bool generate(const QString &folder, long frames)
{
    return Bench::spawn({"/usr/bin/python3", TERVANE_SOURCE_DIR "/tests/support/archivegen.py",
                         "generate", path(folder), "--frames", std::to_string(frames), "--files",
                         "20", "--step", "3"})
        .ok;
}

long countRows(const QString &database)
{
    const QString out = database + ".count";
    if (!Bench::spawn({"sqlite3", path(database), "select count(*) from data"}, {}, path(out)).ok)
        return -1;
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : -1;
}

// One measured child into a new database; its seconds (-1: failed), and its
// peak memory appended to `peaks`.
double measure(const QString &database, const std::vector<std::string> &argv,
               std::vector<double> *peaks, const std::string &input = {})
{
    QFile::remove(database);
    QFile::remove(database + "-journal");
    const Bench::ChildRun run = Bench::spawn(argv, input);
    if (!run.ok)
        return -1;
    peaks->push_back(run.peakMiB);
    return run.seconds;
}

const char usage[] = "usage: bench_archiveimport [FRAMES] [WORK_FOLDER]\n"
                     "  FRAMES       frames of the generated archive folder (default 1000000)\n"
                     "  WORK_FOLDER  where the folders and databases are made (default: a\n"
                     "               temporary folder)\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage, {}, 2);
    const long frames = arguments.count(0, 1000000);
    QTemporaryDir temporary;
    const QString work = arguments.positionalCount() > 1
                             ? QFile::decodeName(arguments.positional(1).c_str())
                             : temporary.path();
    const QString big = work + "/big";
    const QString quarter = work + "/quarter";
    QDir(big).removeRecursively();
    QDir(quarter).removeRecursively();
    if (!generate(big, frames) || !generate(quarter, frames / 4)) {
        std::fputs("bench_archiveimport: cannot generate the archive folders\n", stderr);
        return 1;
    }
    const QString database = big + "/history.sqlite";
    const std::vector<std::string> importBig{HISTORYIMPORT, path(big), "--quiet"};
    std::vector<double> unused;
    if (measure(database, importBig, &unused) < 0) {
        std::fputs("bench_archiveimport: the import failed\n", stderr);
        return 1;
    }
    const long rows = countRows(database);

    // The same rows for the other two: exported as CSV once.
    const QString csv = work + "/rows.csv";
    const QString script = work + "/import.sql";
    const QString reference = work + "/reference.sqlite";
    const QString capi = work + "/capi.sqlite";
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("create table data(parameter_id int, time int, data float);\n"
                   ".mode csv\nbegin;\n.import " +
                   QFile::encodeName(csv) + " data\ncommit;\n");
    }
    if (rows <= 0 ||
        !Bench::spawn({"sqlite3", "-csv", path(database), "select * from data"}, {}, path(csv))
             .ok) {
        std::fputs("bench_archiveimport: cannot export the rows\n", stderr);
        return 1;
    }

    std::vector<double> ourPeaks, quarterPeaks, cliPeaks, capiPeaks;
    std::vector<std::vector<double>> seconds;
    const bool ok = Bench::interleave(
        Bench::defaultRounds,
        {[&] { return measure(database, importBig, &ourPeaks); },
         [&] {
             return measure(reference, {"sqlite3", path(reference)}, &cliPeaks, path(script));
         },
         [&] {
             return measure(capi, {SQLITEIMPORT, path(capi), path(csv)}, &capiPeaks);
         },
         [&] {
             return measure(quarter + "/history.sqlite", {HISTORYIMPORT, path(quarter), "--quiet"},
                            &quarterPeaks);
         }},
        &seconds);
    if (!ok || countRows(database) != rows || countRows(reference) != rows ||
        countRows(capi) != rows) {
        std::fputs("bench_archiveimport: a run failed or stored other rows\n", stderr);
        return 1;
    }

    const std::vector<double> ours = Bench::ratios(double(rows), seconds[0]);
    const std::vector<double> cli = Bench::ratios(double(rows), seconds[1]);
    const std::vector<double> library = Bench::ratios(double(rows), seconds[2]);
    Bench::printValue("archive_frames", double(frames), "frames", 0);
    Bench::printValue("archive_rows", double(rows), "rows", 0);
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    Bench::print("import_time", seconds[0], "s", 3);
    Bench::print("import_rate", ours, "rows/s", 0);
    Bench::print("sqlite3_import_time", seconds[1], "s", 3);
    Bench::print("sqlite3_import_rate", cli, "rows/s", 0);
    Bench::print("capi_import_time", seconds[2], "s", 3);
    Bench::print("capi_import_rate", library, "rows/s", 0);
    Bench::print("import_vs_sqlite3_ratio", Bench::ratios(ours, cli), "", 2);
    Bench::print("import_vs_capi_ratio", Bench::ratios(ours, library), "", 2);
    Bench::print("import_peak_memory", ourPeaks, "MiB", 1);
    Bench::print("import_peak_memory_quarter_folder", quarterPeaks, "MiB", 1);
    Bench::print("sqlite3_import_peak_memory", cliPeaks, "MiB", 1);
    Bench::print("capi_import_peak_memory", capiPeaks, "MiB", 1);
    return 0;
}
