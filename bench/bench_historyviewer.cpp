// The history viewer on a history database of 1e5, 1e6 and 1e7 samples (40
// parameters, two samples per time stamp, 5 s apart), next to a
// forward-only QtSql read of the same rows. The two run in turn for several
// rounds, each a child process of its own, so that each one's peak memory
// is its own (Bench in benchrounds.h):
//
//     bench_historyviewer [--distinct] [SAMPLES...]
//                                           (default 100000 1000000 10000000)
//
// A parameter's values repeat (25 of them, as a slow sensor's readings
// do), which the viewer keeps in a byte a sample; with --distinct every
// value is a new one, the most memory the viewer can take (figures named
// "..._distinct_N").
//
// Viewer: from setDB to the end of the first replot (the read runs in a
// worker thread; the window's event loop keeps running), then
// checkAll(true) and its replot, then a scroll into the middle of the data
// with all 40 curves drawn over the 7-day window, then the table tab shown
// (the table view takes the model only then).
#include "benchrounds.h"
#include "converter/paramitemmodeldb.h"
#include "converter/qwtplotview.h"
#include "platform/timezone.h"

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
#include <cstring>
#include <sys/resource.h>

namespace {

const int parameters = 40;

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
        if (!query.exec("select time,parameter_id,data from data"))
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
    view.setDB(path);
    while (view.isLoading() || !view.currentModel())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    settle();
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
    std::printf("%.6f %.6f %.6f %.1f %d %.6f\n", open, checkAll, middle, graphicsPeak,
                view.currentModel()->rowCount(), table);
    return 0;
}

bool buildDatabase(const QString &path, long samples, bool distinct)
{
    QByteArray script = "create table parameters(id int primary key, parameter_name varchar(40),"
                        " parameter_show int);\n"
                        "create table data(parameter_id int, time int, data float);\n"
                        "create table files(name text, size int);\nbegin;\n";
    for (int p = 0; p < parameters; ++p)
        script += QString("insert into parameters values(%1, 'P%1', 1);\n").arg(p).toUtf8();
    // Sample k: parameter k % 40 at time stamp k / 2, from 2026-01-01.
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

void measure(long samples, bool distinct)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("history.sqlite");
    if (!buildDatabase(database, samples, distinct)) {
        std::fprintf(stderr, "bench_historyviewer: cannot build %ld samples\n", samples);
        return;
    }
    // Per round: the read's time, rows and peak; the viewer's times, rows
    // and peaks.
    std::vector<std::vector<double>> read;
    std::vector<std::vector<double>> viewer;
    auto run = [&database](const char *mode, size_t count, std::vector<std::vector<double>> *into) {
        return [=]() {
            const std::vector<double> figures = childFigures(mode, database);
            if (figures.size() != count)
                return -1.0;
            into->push_back(figures);
            return figures[0];
        };
    };
    std::vector<std::vector<double>> seconds;
    if (!Bench::interleave(Bench::defaultRounds,
                           {run("--read", 4, &read), run("--viewer", 7, &viewer)}, &seconds)) {
        std::fprintf(stderr, "bench_historyviewer: a run failed at %ld samples\n", samples);
        return;
    }
    auto column = [](const std::vector<std::vector<double>> &rounds, size_t i) {
        std::vector<double> values;
        for (const std::vector<double> &round : rounds)
            values.push_back(round[i]);
        return values;
    };
    std::vector<double> openAndCheck;
    for (const std::vector<double> &round : viewer)
        openAndCheck.push_back(round[0] + round[1]);
    const std::string n = (distinct ? "_distinct_" : "_") + std::to_string(samples);
    Bench::printValue("historyviewer_samples" + n, read[0][1], "samples", 0);
    Bench::printValue("historyviewer_rows" + n, viewer[0][4], "rows", 0);
    Bench::printValue("rounds" + n, Bench::defaultRounds, "", 0);
    Bench::print("qtsql_forward_read" + n, seconds[0], "s", 3);
    Bench::print("qtsql_forward_read_peak_memory" + n, column(read, 3), "MiB", 1);
    Bench::print("historyviewer_open_to_first_replot" + n, seconds[1], "s", 3);
    Bench::print("historyviewer_check_all_replot" + n, column(viewer, 1), "s", 3);
    Bench::print("historyviewer_middle_40_curves_replot" + n, column(viewer, 2), "s", 3);
    Bench::print("historyviewer_peak_memory" + n, column(viewer, 3), "MiB", 1);
    Bench::print("historyviewer_table_tab_shown" + n, column(viewer, 5), "s", 3);
    Bench::print("historyviewer_peak_memory_with_table" + n, column(viewer, 6), "MiB", 1);
    Bench::print("historyviewer_open_vs_read" + n, Bench::ratios(seconds[1], seconds[0]), "ratio", 2);
    Bench::print("historyviewer_open_and_check_all_vs_read" + n,
                 Bench::ratios(openAndCheck, seconds[0]), "ratio", 2);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    initLocalTimeZone();
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0) {
        QCoreApplication app(argc, argv);
        return readChild(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 2 && std::strcmp(argv[1], "--viewer") == 0)
        return viewerChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    const bool distinct = argc > 1 && std::strcmp(argv[1], "--distinct") == 0;
    QList<long> sizes;
    for (int i = distinct ? 2 : 1; i < argc; ++i)
        sizes << std::atol(argv[i]);
    if (sizes.isEmpty())
        sizes = {100000, 1000000, 10000000};
    for (long samples : sizes)
        measure(samples, distinct);
    return 0;
}
