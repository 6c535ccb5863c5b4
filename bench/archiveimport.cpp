// Import of a generated archive folder into a new history database, by the
// shipped console conversion ("Tervane Merkoncnv FOLDER": the import, then
// the text export of the five days before today, which finds none of the
// generated rows) and by the import alone (the test helper historyimport),
// next to two programs storing the same rows into a new database in one
// transaction: the sqlite3 program's .import, and a program on the SQLite C
// library (sqliteimport). All run in turn for several rounds, each a child
// of its own, and every run's rows are counted. The rows both importers
// store are checked, value for value and in order, against the archive
// generator's own decoding of the folder. The peak memory of both
// importers is taken for a folder a quarter the size too: it must not grow
// with the folder.
#include "bench/benchrounds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char generator[] = TERVANE_SOURCE_DIR "/tests/support/archivegen.py";

std::string path(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

bool generate(const QString &folder, long frames)
{
    return Bench::spawn({"/usr/bin/python3", generator, "generate", path(folder), "--frames",
                         std::to_string(frames), "--files", "20", "--step", "3"})
        .ok;
}

// Runs the generator's decoder on the folder into `csv`; the number of rows
// it says an import stores, -1 on failure.
long decode(const QString &folder, const QString &csv)
{
    if (!Bench::spawn({"/usr/bin/python3", generator, "decode", path(folder), "--csv"}, {},
                      path(csv))
             .ok)
        return -1;
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long rows = 0;
    while (!file.readLine().isEmpty())
        ++rows;
    return rows;
}

long countRows(const QString &database)
{
    const QString out = database + ".count";
    if (!Bench::spawn({"sqlite3", path(database), "select count(*) from data"}, {}, path(out)).ok)
        return -1;
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLong() : -1;
}

// "parameter,time,value" rows, as the generator's decoder and the sqlite3
// program's CSV mode write them, read one at a time.
class RowFile
{
public:
    explicit RowFile(const QString &name) : m_file(name) { m_file.open(QIODevice::ReadOnly); }
    bool isOpen() const { return m_file.isOpen(); }
    // False at the end, or at a line that is no row (then *line holds it).
    bool next(qint64 *parameter, qint64 *time, double *value, QByteArray *line)
    {
        *line = m_file.readLine().trimmed();
        const QList<QByteArray> fields = line->split(',');
        bool ok[3] = {false, false, false};
        if (fields.size() == 3) {
            *parameter = fields[0].toLongLong(&ok[0]);
            *time = fields[1].toLongLong(&ok[1]);
            *value = fields[2].toDouble(&ok[2]);
        }
        return ok[0] && ok[1] && ok[2];
    }

private:
    QFile m_file;
};

// Whether the stored rows are the decoded ones, the same values in the same
// order; a difference is printed.
bool sameRows(const QString &decoded, const QString &stored, const char *who)
{
    RowFile expected(decoded), actual(stored);
    if (!expected.isOpen() || !actual.isOpen())
        return false;
    for (long row = 1;; ++row) {
        qint64 p1 = 0, t1 = 0, p2 = 0, t2 = 0;
        double v1 = 0, v2 = 0;
        QByteArray line1, line2;
        const bool more1 = expected.next(&p1, &t1, &v1, &line1);
        const bool more2 = actual.next(&p2, &t2, &v2, &line2);
        if (!more1 && !more2 && line1.isEmpty() && line2.isEmpty())
            return true;
        if (more1 != more2 || p1 != p2 || t1 != t2 || v1 != v2) {
            std::fprintf(stderr, "bench_archiveimport: %s, row %ld: stored \"%s\", decoded \"%s\"\n",
                         who, row, line2.constData(), line1.constData());
            return false;
        }
    }
}

// Dumps table data in the order it was stored, as CSV; false on failure.
bool dumpRows(const QString &database, const QString &csv)
{
    return Bench::spawn({"sqlite3", "-csv", path(database), "select * from data order by rowid"},
                        {}, path(csv))
        .ok;
}

// One measured child into a new database; its seconds (-1: failed or
// stored other than `rows` rows), and its peak memory appended to `peaks`.
double measure(const QString &database, const std::vector<std::string> &argv, long rows,
               std::vector<double> *peaks, const std::string &input = {})
{
    QFile::remove(database);
    QFile::remove(database + "-journal");
    const Bench::ChildRun run = Bench::spawn(argv, input);
    if (!run.ok || countRows(database) != rows)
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
    const QString decoded = work + "/decoded.csv";
    const bool generated = generate(big, frames) && generate(quarter, std::max(1L, frames / 4));
    const long rows = generated ? decode(big, decoded) : -1;
    const long quarterRows = generated ? decode(quarter, work + "/quarter.csv") : -1;
    if (rows <= 0 || quarterRows <= 0) {
        std::fputs("bench_archiveimport: cannot generate or decode the archive folders\n", stderr);
        return 1;
    }

    const QString database = big + "/history.sqlite";
    const QString quarterDatabase = quarter + "/history.sqlite";
    const std::vector<std::string> shipped{TERVANE, "Merkoncnv", path(big)};
    const std::vector<std::string> helper{HISTORYIMPORT, path(big), "--quiet"};
    // The rows of one first run of each, checked whole; the helper's are
    // the other two programs' input.
    const QString csv = work + "/rows.csv";
    std::vector<double> unused;
    const struct
    {
        const std::vector<std::string> &argv;
        const char *who;
    } importers[] = {{shipped, "Tervane Merkoncnv"}, {helper, "historyimport"}};
    for (const auto &importer : importers) {
        if (measure(database, importer.argv, rows, &unused) < 0 || !dumpRows(database, csv) ||
            !sameRows(decoded, csv, importer.who)) {
            std::fprintf(stderr, "bench_archiveimport: %s did not store the decoded rows\n",
                         importer.who);
            return 1;
        }
    }

    // The same rows for the sqlite3 program's .import.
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

    std::vector<double> shippedPeaks, shippedQuarterPeaks, helperPeaks, helperQuarterPeaks,
        cliPeaks, capiPeaks;
    std::vector<std::vector<double>> seconds;
    const bool ok = Bench::interleave(
        Bench::defaultRounds,
        {[&] { return measure(database, shipped, rows, &shippedPeaks); },
         [&] { return measure(database, helper, rows, &helperPeaks); },
         [&] {
             return measure(reference, {"sqlite3", path(reference)}, rows, &cliPeaks,
                            path(script));
         },
         [&] { return measure(capi, {SQLITEIMPORT, path(capi), path(csv)}, rows, &capiPeaks); },
         [&] {
             return measure(quarterDatabase, {TERVANE, "Merkoncnv", path(quarter)}, quarterRows,
                            &shippedQuarterPeaks);
         },
         [&] {
             return measure(quarterDatabase, {HISTORYIMPORT, path(quarter), "--quiet"}, quarterRows,
                            &helperQuarterPeaks);
         }},
        &seconds);
    if (!ok) {
        std::fputs("bench_archiveimport: a run failed or stored other rows\n", stderr);
        return 1;
    }

    const std::vector<double> shippedRates = Bench::ratios(double(rows), seconds[0]);
    const std::vector<double> helperRates = Bench::ratios(double(rows), seconds[1]);
    const std::vector<double> cli = Bench::ratios(double(rows), seconds[2]);
    const std::vector<double> library = Bench::ratios(double(rows), seconds[3]);
    Bench::printValue("archive_frames", double(frames), "frames", 0);
    Bench::printValue("archive_rows", double(rows), "rows", 0);
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    Bench::print("merkoncnv_time", seconds[0], "s", 3);
    Bench::print("merkoncnv_rate", shippedRates, "rows/s", 0);
    Bench::print("import_time", seconds[1], "s", 3);
    Bench::print("import_rate", helperRates, "rows/s", 0);
    Bench::print("sqlite3_import_time", seconds[2], "s", 3);
    Bench::print("sqlite3_import_rate", cli, "rows/s", 0);
    Bench::print("capi_import_time", seconds[3], "s", 3);
    Bench::print("capi_import_rate", library, "rows/s", 0);
    Bench::print("merkoncnv_vs_sqlite3_ratio", Bench::ratios(shippedRates, cli), "", 2);
    Bench::print("merkoncnv_vs_capi_ratio", Bench::ratios(shippedRates, library), "", 2);
    Bench::print("import_vs_sqlite3_ratio", Bench::ratios(helperRates, cli), "", 2);
    Bench::print("import_vs_capi_ratio", Bench::ratios(helperRates, library), "", 2);
    Bench::print("merkoncnv_peak_memory", shippedPeaks, "MiB", 1);
    Bench::print("merkoncnv_peak_memory_quarter_folder", shippedQuarterPeaks, "MiB", 1);
    Bench::print("import_peak_memory", helperPeaks, "MiB", 1);
    Bench::print("import_peak_memory_quarter_folder", helperQuarterPeaks, "MiB", 1);
    Bench::print("sqlite3_import_peak_memory", cliPeaks, "MiB", 1);
    Bench::print("capi_import_peak_memory", capiPeaks, "MiB", 1);
    return 0;
}
