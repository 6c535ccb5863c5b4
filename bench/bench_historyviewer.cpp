// The history viewer on a history database of 1e5, 1e6 and 1e7 samples (40
// parameters, two samples per time stamp, 5 s apart), next to a
// forward-only QtSql read of the same rows. Each measured part runs as a
// child process of its own, so that each one's peak memory is its own:
//
//     bench_historyviewer [SAMPLES...]      (default 100000 1000000 10000000)
//
// Viewer: from setDB to the end of the first replot (the read runs in a
// worker thread; the window's event loop keeps running), then
// checkAll(true) and its replot, then a scroll into the middle of the data
// with all 40 curves drawn over the 7-day window, then the table tab shown
// (the table view takes the model only then).
#include "converter/paramitemmodeldb.h"
#include "converter/qwtplotview.h"
#include "platform/timezone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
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
    std::printf("%.6f %.1f %ld %g\n", timer.nsecsElapsed() / 1e9, peakMiB(), rows, sum);
    return 0;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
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
    std::printf("%.6f %.6f %.6f %.1f %d %.6f %.1f\n", open, checkAll, middle, graphicsPeak,
                view.currentModel()->rowCount(), table, peakMiB());
    return 0;
}

bool buildDatabase(const QString &path, long samples)
{
    QByteArray script = "create table parameters(id int primary key, parameter_name varchar(40),"
                        " parameter_show int);\n"
                        "create table data(parameter_id int, time int, data float);\n"
                        "create table files(name text, size int);\nbegin;\n";
    for (int p = 0; p < parameters; ++p)
        script += QString("insert into parameters values(%1, 'P%1', 1);\n").arg(p).toUtf8();
    // Sample k: parameter k % 40 at time stamp k / 2, from 2026-01-01.
    script += QString("with recursive n(k) as (select 0 union all select k + 1 from n where k < %1)"
                      " insert into data select k %% %2, 1767214800 + 5 * (k / 2),"
                      " ((k * 7) %% 1000) / 10.0 from n;\ncommit;\n")
                  .arg(samples - 1)
                  .arg(parameters)
                  .replace("%%", "%")
                  .toUtf8();
    QProcess sqlite;
    sqlite.start("sqlite3", {path});
    if (!sqlite.waitForStarted(10000))
        return false;
    sqlite.write(script);
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
}

// Runs this program in a child mode; its one line of figures, split.
QList<double> runChild(const char *mode, const QString &path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode, path});
    QList<double> figures;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return figures;
    for (const QByteArray &word : child.readAllStandardOutput().simplified().split(' '))
        figures << word.toDouble();
    return figures;
}

// The best of three runs by the first figure: the machine is shared.
QList<double> bestOfThree(const char *mode, const QString &path)
{
    QList<double> best;
    for (int run = 0; run < 3; ++run) {
        const QList<double> figures = runChild(mode, path);
        if (best.isEmpty() || (!figures.isEmpty() && figures[0] < best[0]))
            best = figures;
    }
    return best;
}

void measure(long samples)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.sqlite");
    if (!buildDatabase(path, samples)) {
        std::fprintf(stderr, "bench_historyviewer: cannot build %ld samples\n", samples);
        return;
    }
    const QList<double> read = bestOfThree("--read", path);
    const QList<double> viewer = bestOfThree("--viewer", path);
    if (read.size() < 3 || viewer.size() < 7) {
        std::fprintf(stderr, "bench_historyviewer: a run failed at %ld samples\n", samples);
        return;
    }
    const long n = samples;
    std::printf("historyviewer_samples_%ld: %ld samples\n", n, long(read[2]));
    std::printf("historyviewer_rows_%ld: %ld rows\n", n, long(viewer[4]));
    std::printf("qtsql_forward_read_%ld: %.3f s\n", n, read[0]);
    std::printf("qtsql_forward_read_peak_memory_%ld: %.1f MiB\n", n, read[1]);
    std::printf("historyviewer_open_to_first_replot_%ld: %.3f s\n", n, viewer[0]);
    std::printf("historyviewer_check_all_replot_%ld: %.3f s\n", n, viewer[1]);
    std::printf("historyviewer_middle_40_curves_replot_%ld: %.3f s\n", n, viewer[2]);
    std::printf("historyviewer_peak_memory_%ld: %.1f MiB\n", n, viewer[3]);
    std::printf("historyviewer_table_tab_shown_%ld: %.3f s\n", n, viewer[5]);
    std::printf("historyviewer_peak_memory_with_table_%ld: %.1f MiB\n", n, viewer[6]);
    std::printf("historyviewer_open_vs_read_%ld: %.2f ratio\n", n, viewer[0] / read[0]);
    std::printf("historyviewer_open_and_check_all_vs_read_%ld: %.2f ratio\n", n,
                (viewer[0] + viewer[1]) / read[0]);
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
    QList<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atol(argv[i]);
    if (sizes.isEmpty())
        sizes = {100000, 1000000, 10000000};
    for (long samples : sizes)
        measure(samples);
    return 0;
}
