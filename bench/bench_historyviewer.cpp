// The history viewer on a history database of 1e5, 1e6 and 1e7 samples (40
// parameters, two samples per time stamp, 5 s apart), next to a read of the
// same rows by the same query through SQLite's C library, as the viewer
// reads them, and through QtSql (forward only, a variant per value). The
// three run in turn for several rounds, each a child process of its own, so
// that each one's peak memory is its own (Bench in benchrounds.h). Then the
// viewer alone on a database of many parameters (20000, five samples each).
//
// A parameter's values repeat (25 of them, as a slow sensor's readings
// do), which the viewer keeps in a byte a sample; with --distinct every
// value is a new one, the most memory the viewer can take (figures named
// "..._distinct_N").
//
// Viewer: from setDB to the end of the first replot (the read runs in
// worker threads, a large table's two halves side by side, each through the
// same query bounded by rowid; the window's event loop keeps running, and
// with many parameters the boxes come after the replot, the open lasting
// until the last is in), with the longest time the window's thread did not
// turn its event loop meanwhile; then checkAll(true) and its replot, then a
// scroll into the middle of the data with all curves drawn over the 7-day
// window, then the table tab shown (the table view takes the model only
// then).
#include "benchrounds.h"
#include "converter/historydatabase.h"
#include "converter/paramitemmodeldb.h"
#include "converter/qwtplotview.h"
#include "platform/timezone.h"
#include "tests/support/stallmeter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

const int usualParameters = 40;

const char *samplesStatement()
{
    return HistoryDatabase::statementText(HistoryDatabase::SelectSamples);
}

std::string encoded(const QString &name)
{
    return QFile::encodeName(name).toStdString();
}

double peakMiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The reference: every row of table data through QtSql, forward only.
int readChild(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    double sum = 0;
    long rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reference");
        db.setDatabaseName(path);
        if (!db.open())
            return 1;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QString::fromLatin1(samplesStatement())))
            return 1;
        while (query.next()) {
            sum += double(query.value(0).toLongLong()) + query.value(1).toInt() +
                   query.value(2).toDouble();
            ++rows;
        }
    }
    QSqlDatabase::removeDatabase("reference");
    // The sum keeps the reads from being optimised away.
    std::printf("%.6f %ld %g\n", timer.nsecsElapsed() / 1e9, rows, sum);
    return 0;
}

// The reference the viewer answers to: the same query stepped through the
// SQLite C library, each cell read as the type the converter stores.
int capiReadChild(const char *path)
{
    QElapsedTimer timer;
    timer.start();
    double sum = 0;
    long rows = 0;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, samplesStatement(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_historyviewer: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        sum += double(sqlite3_column_int64(statement, 0)) +
               double(sqlite3_column_int64(statement, 1)) + sqlite3_column_double(statement, 2);
        ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (step != SQLITE_DONE)
        return 1;
    std::printf("%.6f %ld %g\n", timer.nsecsElapsed() / 1e9, rows, sum);
    return 0;
}

// Until nothing is left to do: a layout that grows the window posts its
// work level by level, and the window's paint follows it.
void settle()
{
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (!QAbstractEventDispatcher::instance()->hasPendingEvents())
            return;
    }
}

int viewerChild(int argc, char **argv, const QString &path)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QwtPlotView view;
    view.resize(1400, 800);
    view.show();
    view.setDbEnable(true);
    settle();

    QElapsedTimer timer;
    timer.start();
    double stallMs = 0;
    {
        const StallMeter stall;
        view.setDB(path);
        while (view.isLoading() || !view.currentModel())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        settle();
        stallMs = double(stall.longestMs());
    }
    const double open = timer.nsecsElapsed() / 1e9;

    timer.restart();
    view.checkAll(true);
    settle();
    const double checkAll = timer.nsecsElapsed() / 1e9;

    auto *scroll = view.findChild<QScrollBar *>("horizontalScrollBar");
    timer.restart();
    scroll->setValue((scroll->minimum() + scroll->maximum()) / 2);
    settle();
    const double middle = timer.nsecsElapsed() / 1e9;
    const double graphicsPeak = peakMiB();

    // The table takes the model when its tab is first shown.
    timer.restart();
    view.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    settle();
    const double table = timer.nsecsElapsed() / 1e9;
    std::printf("%.6f %.6f %.6f %.1f %d %.6f %.0f\n", open, checkAll, middle, graphicsPeak,
                view.currentModel()->rowCount(), table, stallMs);
    return 0;
}

bool buildDatabase(const QString &path, long samples, int parameters, bool distinct)
{
    QByteArray script = "create table parameters(id int primary key, parameter_name varchar(40),"
                        " parameter_show int);\n"
                        "create table data(parameter_id int, time int, data float);\n"
                        "create table files(name text, size int);\nbegin;\n";
    script += QString("with recursive n(k) as (select 0 union all select k + 1 from n where k < %1)"
                      " insert into parameters select k, 'P' || k, 1 from n;\n")
                  .arg(parameters - 1)
                  .toUtf8();
    // Sample k: parameter k % parameters at time stamp k / 2, from 2026-01-01.
    script += QString("with recursive n(k) as (select 0 union all select k + 1 from n where k < %1)"
                      " insert into data select k %% %2, 1767214800 + 5 * (k / 2), %3 from n;\n"
                      "commit;\n")
                  .arg(samples - 1)
                  .arg(parameters)
                  .arg(distinct ? "k / 7.0" : "((k * 7) %% 1000) / 10.0")
                  .replace("%%", "%")
                  .toUtf8();
    const QString scriptPath = path + ".sql";
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return Bench::spawn({"sqlite3", encoded(path)}, encoded(scriptPath)).ok;
}

// Runs this program in a child mode and reads back the one line of figures
// it prints; the child's peak memory is added last. Empty when it failed.
std::vector<double> childFigures(const char *mode, const QString &database)
{
    const QString out = database + "." + QString::fromLatin1(mode + 2);
    const Bench::ChildRun run = Bench::spawn(
        {encoded(QCoreApplication::applicationFilePath()), mode, encoded(database)}, {},
        encoded(out));
    QFile file(out);
    std::vector<double> figures;
    if (!run.ok || !file.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray &word : file.readAll().simplified().split(' '))
        figures.push_back(word.toDouble());
    figures.push_back(run.peakMiB);
    return figures;
}

// Per round of a database: the reads' times, rows and peaks, and the
// viewer's figures (viewerChild's line and its peak).
struct Rounds
{
    std::vector<std::vector<double>> qtsql;
    std::vector<std::vector<double>> capi;
    std::vector<std::vector<double>> viewer;
    std::vector<std::vector<double>> seconds; // per measurement
};

std::function<double()> childRun(const char *mode, const QString &database, size_t count,
                                 std::vector<std::vector<double>> *into)
{
    return [=]() {
        const std::vector<double> figures = childFigures(mode, database);
        if (figures.size() != count)
            return -1.0;
        into->push_back(figures);
        return figures[0];
    };
}

std::vector<double> column(const std::vector<std::vector<double>> &rounds, size_t i)
{
    std::vector<double> values;
    for (const std::vector<double> &round : rounds)
        values.push_back(round[i]);
    return values;
}

const size_t viewerFigures = 8;

void printViewer(const std::string &n, const Rounds &rounds, const std::vector<double> &open)
{
    Bench::printValue("historyviewer_rows" + n, rounds.viewer[0][4], "rows", 0);
    Bench::print("historyviewer_open_to_first_replot" + n, open, "s", 3);
    Bench::print("historyviewer_open_longest_gui_stall" + n, column(rounds.viewer, 6), "ms", 0);
    Bench::print("historyviewer_check_all_replot" + n, column(rounds.viewer, 1), "s", 3);
    Bench::print("historyviewer_middle_all_curves_replot" + n, column(rounds.viewer, 2), "s", 3);
    Bench::print("historyviewer_peak_memory" + n, column(rounds.viewer, 3), "MiB", 1);
    Bench::print("historyviewer_table_tab_shown" + n, column(rounds.viewer, 5), "s", 3);
    Bench::print("historyviewer_peak_memory_with_table" + n, column(rounds.viewer, 7), "MiB", 1);
}

bool measure(long samples, bool distinct)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("history.sqlite");
    if (!buildDatabase(database, samples, usualParameters, distinct)) {
        std::fprintf(stderr, "bench_historyviewer: cannot build %ld samples\n", samples);
        return false;
    }
    // A small database's rounds are short, and each one's ratio swings with
    // the speed of the processors its children land on: more of them.
    const int roundCount = samples <= 100000 ? 3 * Bench::defaultRounds : Bench::defaultRounds;
    Rounds rounds;
    if (!Bench::interleave(roundCount,
                           {childRun("--capi-read", database, 4, &rounds.capi),
                            childRun("--read", database, 4, &rounds.qtsql),
                            childRun("--viewer", database, viewerFigures, &rounds.viewer)},
                           &rounds.seconds)) {
        std::fprintf(stderr, "bench_historyviewer: a run failed at %ld samples\n", samples);
        return false;
    }
    const std::vector<double> &capi = rounds.seconds[0];
    const std::vector<double> &qtsql = rounds.seconds[1];
    const std::vector<double> &open = rounds.seconds[2];
    std::vector<double> openAndCheck;
    for (const std::vector<double> &round : rounds.viewer)
        openAndCheck.push_back(round[0] + round[1]);
    const std::string n = (distinct ? "_distinct_" : "_") + std::to_string(samples);
    Bench::printValue("historyviewer_samples" + n, rounds.capi[0][1], "samples", 0);
    Bench::printValue("rounds" + n, roundCount, "", 0);
    Bench::print("sqlite_capi_read" + n, capi, "s", 3);
    Bench::print("sqlite_capi_read_peak_memory" + n, column(rounds.capi, 3), "MiB", 1);
    Bench::print("qtsql_forward_read" + n, qtsql, "s", 3);
    Bench::print("qtsql_forward_read_peak_memory" + n, column(rounds.qtsql, 3), "MiB", 1);
    printViewer(n, rounds, open);
    // The open over the C library's read of the same rows: at most 1.3 from
    // a million samples on, 1.5 below.
    Bench::print("historyviewer_open_vs_capi_read" + n, Bench::ratios(open, capi), "ratio", 2);
    Bench::print("historyviewer_open_vs_qtsql_read" + n, Bench::ratios(open, qtsql), "ratio", 2);
    Bench::print("historyviewer_open_and_check_all_vs_capi_read" + n,
                 Bench::ratios(openAndCheck, capi), "ratio", 2);
    std::fflush(stdout);
    return true;
}

// Many parameters with few samples each: the open must not grow with the
// square of the parameters, nor hold the window's thread for long.
bool measureWide(int wide)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("history.sqlite");
    const long samples = 5L * wide;
    if (!buildDatabase(database, samples, wide, false)) {
        std::fprintf(stderr, "bench_historyviewer: cannot build %d parameters\n", wide);
        return false;
    }
    Rounds rounds;
    if (!Bench::interleave(Bench::defaultRounds,
                           {childRun("--viewer", database, viewerFigures, &rounds.viewer)},
                           &rounds.seconds)) {
        std::fprintf(stderr, "bench_historyviewer: a run failed at %d parameters\n", wide);
        return false;
    }
    const std::string n = "_" + std::to_string(wide) + "_parameters";
    Bench::printValue("historyviewer_samples" + n, samples, "samples", 0);
    Bench::printValue("rounds" + n, Bench::defaultRounds, "", 0);
    printViewer(n, rounds, rounds.seconds[0]);
    std::fflush(stdout);
    return true;
}

const char usage[] =
    "usage: bench_historyviewer [--distinct] [--parameters N] [SAMPLES...]\n"
    "       bench_historyviewer --viewer|--read|--capi-read DATABASE\n"
    "  SAMPLES          samples of each generated database, 40 parameters\n"
    "                   (default 100000 1000000 10000000)\n"
    "  --distinct       every value a new one (figures named ..._distinct_N)\n"
    "  --parameters N   parameters of the database of many, five samples each\n"
    "                   (default 20000)\n"
    "  --viewer DATABASE, --read DATABASE, --capi-read DATABASE\n"
    "                   the viewer, the QtSql read or the C library's read alone,\n"
    "                   as the bench runs them in a child\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage,
                                     {{"--distinct"},
                                      {"--parameters", true},
                                      {"--viewer", true},
                                      {"--read", true},
                                      {"--capi-read", true}},
                                     Bench::Arguments::anyNumber);
    initLocalTimeZone();
    if (arguments.has("--read")) {
        QCoreApplication app(argc, argv);
        return readChild(QString::fromLocal8Bit(arguments.value("--read").c_str()));
    }
    if (arguments.has("--capi-read"))
        return capiReadChild(arguments.value("--capi-read").c_str());
    if (arguments.has("--viewer"))
        return viewerChild(argc, argv, QString::fromLocal8Bit(arguments.value("--viewer").c_str()));
    QCoreApplication app(argc, argv);
    const bool distinct = arguments.has("--distinct");
    std::vector<long> sizes;
    for (size_t i = 0; i < arguments.positionalCount(); ++i)
        sizes.push_back(arguments.count(i, 0));
    if (sizes.empty())
        sizes = {100000, 1000000, 10000000};
    long wide = 20000;
    if (arguments.has("--parameters")) {
        const std::string text = arguments.value("--parameters");
        char *end = nullptr;
        wide = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || wide < 1 || wide > 1000000) {
            std::fprintf(stderr, "bench_historyviewer: --parameters takes a count from 1 to 1000000\n%s", usage);
            return 2;
        }
    }
    bool ok = true;
    for (long samples : sizes)
        ok = measure(samples, distinct) && ok;
    ok = measureWide(int(wide)) && ok;
    return ok ? 0 : 1;
}
